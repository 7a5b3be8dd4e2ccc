// Names database engine: CDbTable, the open table (".ext", ".cor", ".tre") and the lookup driver.
#pragma once

#include "engine/ByteSource.h"
#include "engine/EngineContext.h"
#include "engine/LookupOutcome.h"
#include "engine/RecordFormat.h"
#include "engine/SwapGuard.h"

#include <cstddef>
#include <cstdint>

class CQuery;
class CResultList;
class CTreeIndex;

constexpr const char* kNameNotFoundMessage = "Name not found.";
constexpr const char* kTextFileMessage = "ext";
constexpr const char* kRecordFileMessage = "cor";

// Opens its files through OpenOneBuild, as their opener (SwapGuard.h).
class CDbTable final : private CBuildOpener
{
public:
    // Nothing open, no result list, table number -1; the caller's context: its
    // database folder or images, its disc check and prompt, and its damage sink,
    // which hears why a read of a damaged file gave a miss or an empty record.
    explicit CDbTable(const CEngineContext& context);
    // Performs Close.
    ~CDbTable();

    CDbTable(const CDbTable&) = delete;
    CDbTable& operator=(const CDbTable&) = delete;

    // Records the result list that later lookups fill (not owned).
    void SetResultList(CResultList* pResultList);

    // Closes what is open, then opens table nTable from the context's database folder
    // (or its images, where no file is ever missing or created); the context opens
    // each file (CEngineContext::OpenSource, OpenIndex), the table says when.
    // Returns 1 when the three files are open, otherwise 0, and OpenFailure says why:
    // - a number that names no table: NoTable (the number is not kept);
    // - ".ext" cannot be opened, or the directory is unusable or longer than 246
    //   characters: TextFileMissing;
    // - ".cor" cannot be opened: RecordFileMissing; ".ext" stays open until Close;
    // - ".tre" is not an index (CTreeIndex::IsWrongFormat): WrongFormat; the table
    //   then has no index, and the other two files stay open until Close.
    // A missing ".tre" is created empty.
    //
    // From a folder, the opens are bracketed by two readings of the folder's marker
    // and swap journal (SwapGuard.h): the open counts only when both readings name
    // one build, so the three files are one build's whatever a swap does meanwhile
    // and however long an open stalls. Otherwise everything is closed and the open
    // is tried again after a pause (the context's OpenRetryPolicy, about 2.5 seconds
    // in all); a missing file is only reported, and a missing ".tre" only created,
    // when the folder reads as before and no swap is at work. When every attempt
    // met a swap the result is 0, IsBusy is true and OpenFailure is Busy.
    // A record file that is shorter than 4 bytes or whose S is outside 1 to 256 still
    // opens (1): its geometry is unknown and every record reads as an empty one.
    // The record size is read from the file when it is first needed (a record fetch,
    // or the getters below), not at every open: a lookup that misses never reads it.
    int Open(int32_t nTable);

    // The last Open gave up because the files kept changing (see Open).
    bool IsBusy() const { return m_bBusy; }
    // Why the last Open gave 0 (see Open); Found after one that gave 1.
    LookupOutcome OpenFailure() const { return m_openFailure; }

    // Closes the index and both streams, whatever is open. Repeatable.
    void Close();

    // Key form of a name, in place (see ::NormalizeKey). Requires room for 23 bytes.
    static void NormalizeKey(char* pszName);

    // One whole lookup: resets the result list, checks the data disc (a marker that
    // the open's first reading finds in the database folder is the disc), opens the
    // query's table, and on a hit fills the list (range, name, first page): Found.
    // Otherwise the list stays reset and the outcome says why: the user gave up at
    // the disc prompt (DiscDeclined), the open failed (OpenFailure), or the index
    // has no such key (NotFound; also for a normalised key longer than 23
    // characters, which no index can hold). Nothing is shown: the caller says the
    // outcome. Without a result list it does nothing (NoTable). The query's name is
    // upper-cased in place on a hit. An open that met a swap at every attempt counts
    // as a missing database: with a disc prompt in the context the user is asked
    // for the disc, and OK begins again (Cancel: DiscDeclined); without one, Busy.
    LookupOutcome Lookup(CQuery& query);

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
    // then has no line feed). An unreadable offset gives an empty line. Returns the
    // bytes written before the NUL (a damaged line may hold NUL bytes of its own).
    std::size_t ReadLine(int32_t nOffset, char* pszLine, std::size_t nSize);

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
    bool IsTextFileOpen() const { return m_pText != nullptr; }
    bool IsRecordFileOpen() const { return m_pRecord != nullptr; }
    bool HasIndex() const { return m_pIndex != nullptr; }
    // The open table's index (nullptr when none), for searches that go beyond
    // Lookup: a search with an observer, a walk of the keys in order.
    CTreeIndex* GetIndex() { return m_pIndex; }
    // The open record file's length (read with the geometry; 0 when unknown).
    int64_t GetRecordFileLength() const
    {
        LoadGeometry();
        return m_nRecordFileLength;
    }
    const CEngineContext& GetContext() const { return m_context; }

private:
    // Open, with the folder's first reading already taken (nullptr: Open takes it).
    int OpenTable(int32_t nTable, const FolderReading* pFirstReading);
    // One attempt of Open from the folder (CBuildOpener): ".ext", ".cor", then
    // ".tre", which may be created while the folder reads as before; Failed leaves
    // what did open until Close.
    OpenAttempt OpenFiles(const FolderReading& before) override;
    void CloseFiles() override;
    // Lookup's first reading of the database folder, taken before the disc check
    // and under its error mode (a drive without a medium fails quietly). True when
    // it found the marker, which also answers the disc check.
    bool ReadFolderBeforeDiscCheck(int32_t nTable, FolderReading& reading);
    // Positions the text file at nOffset; false when there is no such position.
    bool SeekText(int32_t nOffset);
    void SetEmptyRecord();
    // Reads the record geometry from the record file's trailer, once per open.
    void LoadGeometry() const;

    CEngineContext m_context;
    CTreeIndex* m_pIndex;  // owned; nullptr when none
    // The index of a table in images, kept from one open to the next (an image does
    // not change, so the root need not be read again for every lookup); m_pIndex
    // points at it while the table is open. Owned.
    CTreeIndex* m_pImageIndex;
    const unsigned char* m_pImageIndexData;  // the image m_pImageIndex reads
    CByteSource* m_pText;                    // ".ext": m_textSource's source while open; nullptr otherwise
    CByteSource* m_pRecord;                  // ".cor": m_recordSource's source while open
    CResultList* m_pResultList;              // not owned
    int32_t m_nCurrentTextOffset;            // current record, filled by FetchRecord
    char m_szCurrentText[kRecordTextBufferSize];
    mutable int32_t m_nRecordStride;      // S + 4; 0 when the geometry is unknown
    mutable int32_t m_nRecordTextSize;    // S; 0 when the geometry is unknown
    int32_t m_nTable;                     // -1 until an Open passes the number test
    mutable int64_t m_nRecordFileLength;  // length of ".cor", read with the geometry
    mutable bool m_bGeometryRead;         // the trailer of the open ".cor" has been read
    bool m_bBusy;                         // the last Open met a swap at every attempt
    LookupOutcome m_openFailure;          // why the last Open gave 0; Found after one that gave 1
    // The files' sources, as the context opens them (CEngineContext::OpenSource).
    CTableSource m_textSource;
    CTableSource m_recordSource;
};
