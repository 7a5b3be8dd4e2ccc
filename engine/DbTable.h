// Names database engine: CDbTable, the open table (".ext", ".cor", ".tre") and the lookup driver.
#pragma once

#include "engine/RecordFormat.h"
#include "engine/StreamPosition.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

class CQuery;
class CResultList;
class CTreeIndex;

constexpr const char* kNameNotFoundMessage = "Name not found.";
constexpr const char* kTextFileMessage = "ext";
constexpr const char* kRecordFileMessage = "cor";

class CDbTable
{
public:
    // Nothing open, no result list, table number -1.
    CDbTable();
    // Performs Close.
    ~CDbTable();

    CDbTable(const CDbTable&) = delete;
    CDbTable& operator=(const CDbTable&) = delete;

    // Records the result list that later lookups fill (not owned).
    void SetResultList(CResultList* pResultList);

    // Closes what is open, then opens table nTable from the registered NGPath.
    // Returns 1 when the three files are open, otherwise 0:
    // - a number that names no table: 0 without a message (the number is not kept);
    // - ".ext" cannot be opened, or the directory is unusable or longer than 246
    //   characters: message "ext";
    // - ".cor" cannot be opened: message "cor"; ".ext" stays open until Close.
    // A missing ".tre" is created empty; one that is not an index ends the program.
    // A record file that is shorter than 4 bytes or whose S is outside 1 to 256 still
    // opens (1): its geometry is unknown and every record reads as an empty one.
    // The record size is read from the file when it is first needed (a record fetch,
    // or the getters below), not at every open: a lookup that misses never reads it.
    int Open(int32_t nTable);

    // Closes the index and both streams, whatever is open. Repeatable.
    void Close();

    // Key form of a name, in place (see ::NormalizeKey). Requires room for 23 bytes.
    static void NormalizeKey(char* pszName);

    // One whole lookup: resets the result list, checks the data disc, opens the
    // query's table, and on a hit fills the list (range, name, first page).
    // A miss shows "Name not found."; so does a normalised key longer than 23
    // characters, which no index can hold. Without a result list it does nothing.
    // The query's name is upper-cased in place on a hit.
    void Lookup(CQuery& query);

    // Reads record nRecord into the current record. A record that does not lie
    // wholly inside the file (negative, beyond the end), a short read, an unknown
    // geometry, or a text without a NUL within its first min(S, 255) bytes gives an
    // empty record: text-file offset -1 and empty text.
    void FetchRecord(int32_t nRecord);

    // Writes the summary of the line at nOffset into pszSummary, which must hold
    // kSummaryBufferSize (35) bytes: at most 31 output bytes, then the line's end or
    // "...". An offset that cannot be read (negative, at or beyond the end, no file)
    // gives "...".
    void ReadSummary(int32_t nOffset, char* pszSummary);

    // Writes the line at nOffset, its line feed included, and a NUL into pszLine of
    // nSize bytes (nSize >= 1). A line longer than nSize - 1 bytes is cut there (it
    // then has no line feed). An unreadable offset gives an empty line.
    void ReadLine(int32_t nOffset, char* pszLine, std::size_t nSize);

    int32_t GetCurrentTextOffset() const { return m_nCurrentTextOffset; }
    const char* GetCurrentRecordText() const { return m_szCurrentText; }
    int32_t GetTableNumber() const { return m_nTable; }
    int32_t GetRecordStride() const
    {
        LoadGeometry();
        return m_nRecordStride;
    }
    int32_t GetRecordTextSize() const
    {
        LoadGeometry();
        return m_nRecordTextSize;
    }
    bool IsTextFileOpen() const { return m_pTextFile != nullptr; }
    bool IsRecordFileOpen() const { return m_pRecordFile != nullptr; }
    bool HasIndex() const { return m_pIndex != nullptr; }

private:
    // Positions the text file at nOffset; false when there is no such position.
    bool SeekText(int32_t nOffset);
    void SetEmptyRecord();
    // Reads the record geometry from the record file's trailer, once per open.
    void LoadGeometry() const;

    CTreeIndex* m_pIndex;          // owned; nullptr when none
    std::FILE* m_pTextFile;        // ".ext", "rb"
    std::FILE* m_pRecordFile;      // ".cor", "rb"
    CResultList* m_pResultList;    // not owned
    int32_t m_nCurrentTextOffset;  // current record, filled by FetchRecord
    char m_szCurrentText[kRecordTextBufferSize];
    mutable int32_t m_nRecordStride;      // S + 4; 0 when the geometry is unknown
    mutable int32_t m_nRecordTextSize;    // S; 0 when the geometry is unknown
    int32_t m_nTable;                     // -1 until an Open passes the number test
    mutable int64_t m_nRecordFileLength;  // length of ".cor", read with the geometry
    mutable bool m_bGeometryRead;         // the trailer of the open ".cor" has been read
    CStreamPosition m_textPosition;       // of the ".ext" stream
    // The ".ext" stream's buffer: a summary and a whole line are read from it byte by
    // byte. The ".cor" stream is unbuffered: a record is one read of S + 4 bytes.
    unsigned char m_abTextBuffer[4096];
};
