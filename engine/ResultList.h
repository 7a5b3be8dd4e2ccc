// Names database engine: CResultList, the outcome of a lookup (range, loaded entry, name, composed text).
#pragma once

#include "engine/EngineContext.h"
#include "engine/HistoryFile.h"
#include "engine/TextFormat.h"

#include <cstddef>
#include <cstdint>

class CDbTable;

constexpr int kResultEntryCapacity = 11;
constexpr std::size_t kRecordTextFieldSize = 255;  // up to 254 characters and a NUL
constexpr std::size_t kSummaryFieldSize = 41;      // up to 34 characters and a NUL
constexpr std::size_t kStoredNameSize = 30;        // up to 29 characters and a NUL
constexpr std::size_t kComposedTextSize = 5000;    // up to 4999 characters and a NUL
constexpr std::size_t kFormatLineSize = 320;       // a line of FormatLine and its NUL

// One loaded record.
struct ResultEntry
{
    int32_t m_nTextOffset;                      // offset of the record's line in ".ext"
    char m_szRecordText[kRecordTextFieldSize];  // the record's text from ".cor"
    char m_szSummary[kSummaryFieldSize];        // short form of the ".ext" line
};
static_assert(sizeof(ResultEntry) == 300, "ResultEntry is 300 bytes");

class CResultList
{
public:
    // Empty range (0, 0), no entries; creates the scratch file "history.buf" empty in
    // the context's scratch folder (the viewer's LinDir). No scratch file when the
    // folder is unusable or longer than 244 characters, or the context has none (a
    // tool's): the list works the same. pTable is not owned and may be nullptr
    // (nothing loads then).
    CResultList(CDbTable* pTable, const CEngineContext& context);
    // Closes and deletes the scratch file object; the file stays on disk, empty.
    ~CResultList();

    CResultList(const CResultList&) = delete;
    CResultList& operator=(const CResultList&) = delete;

    // No entries, range -1; the scratch file emptied again.
    void Reset();
    // Range [nFirst, nFirst + nCount) with the cursor at nFirst; no entries yet.
    // The end is held at INT32_MAX when the sum would overflow.
    void SetRange(int32_t nFirst, int32_t nCount);
    // Upper-cases pszName in place ('a'-'z' only) and keeps it; a name of more than
    // 29 characters is kept cut to its first 29.
    void StoreName(char* pszName);
    // Loads the record at the cursor into entry 0 (if the cursor is below the end)
    // with its summary. Returns 1 when records of the range remain, otherwise 0.
    int LoadPage();
    int32_t GetCount() const { return m_nLoadedCount; }
    // Writes "<name>\t<record text>\t<summary>" for entry i into pszOut, which must
    // hold kFormatLineSize (320) bytes; returns the characters written. An entry
    // number outside 0 to count - 1 writes an empty line and returns 0.
    int FormatLine(int i, char* pszOut) const;
    // Composes the explanation text of entry i from its ".ext" line and the table's
    // label set, in the list's composed text, and returns it. Reads the line anew on
    // every call. Cut at 4999 characters; an entry number outside 0 to count - 1
    // gives an empty text. Labels exist for 20 fields; later fields are passed over.
    const char* ComposeEntryText(int i);

    const ResultEntry& GetEntry(int i) const { return m_aEntries[i]; }
    const char* GetName() const { return m_szName; }
    int32_t GetFirstRecord() const { return m_nFirstRecord; }
    int32_t GetCursor() const { return m_nCursor; }
    int32_t GetRecordCount() const { return m_nRecordCount; }
    int32_t GetEnd() const { return m_nEnd; }
    // The scratch file object; nullptr when the context has no scratch folder.
    const CHistoryFile* GetHistoryFile() const { return m_pHistory; }

private:
    // Fills each loaded entry's summary, separators shown as ", ".
    void BuildSummaries();

    int32_t m_nFirstRecord;
    int32_t m_nCursor;  // next record to load
    int32_t m_nRecordCount;
    int32_t m_nEnd;            // first record + record count
    int32_t m_nLoadedCount;    // 0 or 1
    CHistoryFile* m_pHistory;  // owned
    CDbTable* m_pTable;        // not owned
    ResultEntry m_aEntries[kResultEntryCapacity];
    char m_szName[kStoredNameSize];
    char m_szComposedText[kComposedTextSize];
};
