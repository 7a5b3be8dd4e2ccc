// Writing a names table back as source text, so that building it again gives the same files.
#pragma once

#include "base/ByteWriter.h"
#include "engine/ByteSource.h"
#include "engine/RecordCursor.h"
#include "engine/TextFormat.h"
#include "tools/ngdb/inspect/DbChecker.h"
#include "tools/ngdb/inspect/DbVariants.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A record that a source line can express: its name and its text line, both in code
// page 1252 and valid until the next read. The line holds the fields, each ended by
// the separator 0xFF (CFieldSplitter splits it), without its line feed.
struct DumpRecord
{
    int64_t m_nRecord;
    const char* m_pName;
    std::size_t m_nNameLength;
    const char* m_pLine;
    std::size_t m_nLineLength;
};

// Reads a names table's records in file order (the key order of every database ngdb
// builds) as source entries: through the record cursor, each record's line through
// the bounded line read, as the viewer reads them; the index is not read. A record
// that no source line can express (a text or line that is damaged or holds bytes
// the source format cannot hold, such as TAB, CR or 'ÿ' in a field, or a name
// beginning with '#': the rules of SourceEntry.h) is left out and reported.
class CDumpReader
{
public:
    // Neither source is owned; both must stay open while the reader is used.
    // Problems are added to vecProblems.
    CDumpReader(CByteSource& cor, CByteSource& ext, std::vector<std::string>& vecProblems);

    // Reads the record file's trailer. False, reported, when it cannot be read or
    // states no valid record size.
    bool Open();
    // The record size S (after a successful Open).
    int32_t TextSize() const { return m_cursor.TextSize(); }

    // The next record a source line can express; the others are reported and
    // skipped. False at the end, and at a file that cannot be read (reported).
    bool Next(DumpRecord& record);

    std::size_t ProblemCount() const { return m_nProblems; }

private:
    void Report(const std::string& strWhat);
    // Why the name of the record read last cannot be a source line's, or nullptr.
    const char* NameFault() const;
    // Why its line (nLineLength bytes in m_szLine, 0 when not whole) cannot be, or "".
    std::string LineFault(std::size_t nLineLength) const;

    CByteSource& m_cor;
    CByteSource& m_ext;
    std::vector<std::string>& m_vecProblems;
    std::size_t m_nProblems;
    CRecordCursor m_cursor;
    int64_t m_nNext;
    std::string m_strCor;
    std::string m_strExt;
    char m_szLine[kLineBufferSize];
};

// The variant lines of a dump, in record order: each name's line follows the
// last of its records, and names the name as its first record stores it.
class CDumpVariants
{
public:
    explicit CDumpVariants(const std::vector<DbVariant>& vecVariants);
    // Tells the text of a record that the dump wrote.
    void NoteRecord(int64_t nRecord, const char* pName, std::size_t nNameLength);
    // The variant lines (UTF-8, each with its LF) of the names whose records all lie
    // at or before nRecord, not given before. A variant whose name's first record was
    // left out, or that a line cannot hold, is left out and reported.
    std::string LinesThrough(int64_t nRecord, std::vector<std::string>& vecProblems);

private:
    std::vector<DbVariant> m_vecVariants;
    std::size_t m_nNext;
    std::map<int64_t, std::string> m_mapNames;  // first records of variants' names: their text
};

// Writes one source line per record that CDumpReader reads: the record's text as
// NAME, then the fields of its text line, joined by TAB, in UTF-8. When the record
// size is not the build's default, a first comment line names the --record-size to
// build with. Records left out are reported in vecProblems. Returns the number of
// problems (0: the dump is complete).
std::size_t DumpDatabase(ByteSpan cor, ByteSpan ext, CByteWriter& out, std::vector<std::string>& vecProblems);

// The same with the variant lines of the index's variants (ReadVariants), each
// behind its name's last record. A walk of the index that met damage is reported
// (the variants behind it are left out); the records are dumped as without it.
std::size_t DumpDatabase(ByteSpan tre, ByteSpan cor, ByteSpan ext, CByteWriter& out,
                         std::vector<std::string>& vecProblems);
std::size_t DumpDatabase(ByteSpan cor, ByteSpan ext, const std::vector<DbVariant>& vecVariants,
                         CByteWriter& out, std::vector<std::string>& vecProblems);

// The same over the files' byte sources (buffered streams: a record and its line at
// a time, so that the files are never held whole), each piece of text (the comment
// line, then one source line per record, each with its LF) handed to
// fnText(pUser, pText, nSize) instead of written.
std::size_t DumpDatabase(CByteSource& cor, CByteSource& ext, const std::vector<DbVariant>& vecVariants,
                         void (*fnText)(void* pUser, const char* pText, std::size_t nSize), void* pUser,
                         std::vector<std::string>& vecProblems);
