// The database side of a diff (through the record cursor), the merge walk of two sides and the output; the source side is DiffSourceSide.cpp.
#include "tools/ngdb/inspect/DbDiff.h"

#include "base/Cp1252.h"
#include "base/Files.h"
#include "engine/IndexFormat.h"
#include "engine/RecordCursor.h"
#include "engine/TableFiles.h"
#include "engine/TextFields.h"
#include "tools/ngdb/builder/SourceEntry.h"
#include "tools/ngdb/builder/SourceReader.h"
#include "tools/ngdb/builder/TableImage.h"
#include "tools/ngdb/inspect/DbVariants.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

namespace
{
// Names, keys and fields stay in code page 1252 while two sides are compared; conversion happens
// only where text goes into a message or the output. Converting earlier would change the byte
// order that the merge walk relies on.
std::string Utf8(const std::string& strCp1252)
{
    return Cp1252ToUtf8(strCp1252.data(), strCp1252.size());
}

// Completes a sentence that NextRecord begins with "the line of record N at offset M", so each
// text has to start with a verb. Whole is listed only to complete the switch, since NextRecord
// asks just about results other than Whole.
const char* TextLineProblem(TextLineRead result)
{
    switch (result)
    {
        case TextLineRead::TooLong:
            return "has no line feed within the viewer's 4,999 bytes";
        case TextLineRead::Unended:
            return "has no line feed before the end of the file";
        case TextLineRead::Unreadable:
        case TextLineRead::Whole:
            break;
    }
    return "is not in the file";
}

// A database: its records in file order through the record cursor, each record's
// line through the bounded line read. ngdb build writes records in key order; a
// record file in another order is refused (the walk would otherwise need the whole
// table in memory to sort it).
class CDatabaseSide final : public CDiffSide
{
public:
    // The two source pointers stay null until Open sets them, and Restart and NextRecord
    // dereference them without a test. Open or OpenFolder must therefore succeed before a record
    // is asked for.
    CDatabaseSide(const std::string& strName)
        : m_strName(strName), m_pRecord(nullptr), m_pText(nullptr), m_szLine{}
    {
    }

    // Opens the folder's files through the engine's buffered streams.
    bool OpenFolder(const std::string& strFolder)
    {
        const std::filesystem::path folder = PathFromUtf8(strFolder);
        const std::string strBase = GetTableBaseName(kNamesTable);
        if (!m_recordStream.Adopt(OpenFile(folder / (strBase + kRecordFileExtension), "rb"),
                                  CStreamSource::kMaxBufferSize))
        {
            m_strProblem = InFolder(strFolder, strBase + kRecordFileExtension) +
                           ": cannot read: " + std::strerror(errno);
            return false;
        }
        if (!m_textStream.Adopt(OpenFile(folder / (strBase + kTextFileExtension), "rb"),
                                CStreamSource::kMaxBufferSize))
        {
            m_strProblem =
                InFolder(strFolder, strBase + kTextFileExtension) + ": cannot read: " + std::strerror(errno);
            return false;
        }
        // From here m_pRecord and m_pText point at this object's own streams, so the object must
        // stay at its address; OpenDiffSide keeps it behind a unique_ptr.
        if (!Open(m_recordStream, m_textStream))
            return false;
        // The variants, from a walk of the index (a folder without one has none).
        TableFile tre;
        std::string strWhy;
        if (!IsFile(folder / (strBase + kIndexFileExtension)))
            return true;
        if (!ReadTableFile(strFolder, kIndexFileExtension, tre, strWhy))
        {
            m_strProblem = strWhy;
            return false;
        }
        std::vector<DbVariant> vecFound;
        std::string strDamage;
        // The index walk reads through the same m_recordStream as m_cursor. That is why the
        // function ends with another Restart, although Open has already left the cursor at the
        // first record.
        ReadVariants(tre.Span(), m_recordStream, vecFound, strDamage);
        if (!strDamage.empty())
        {
            Damage(InFolder(strFolder, strBase + kIndexFileExtension), strDamage);
            return false;
        }
        std::vector<DiffRecord> vecVariants;
        for (const DbVariant& variant : vecFound)
            vecVariants.push_back(DiffVariantOf(variant.m_strKey, variant.m_strName));
        SetVariants(std::move(vecVariants));
        return Restart();
    }

    // Reads every record once to find damage before anything is written, then
    // starts again.
    bool Open(CByteSource& record, CByteSource& text)
    {
        m_pRecord = &record;
        m_pText = &text;
        if (!Restart())
            return false;
        DiffRecord scratch;
        // The scan calls NextRecord directly, so it meets stored records only, not variants.
        // NextRecord also returns false on damage, hence the test of m_strProblem after the loop;
        // Restart would not clear a problem found here.
        while (NextRecord(scratch))
        {
        }
        return m_strProblem.empty() && Restart();
    }

private:
    // Joins one record with its line in the text file: the cursor gives the name and the text
    // offset, the bounded read fetches the line, and its fields are put together again with tabs.
    // A problem once set is final, and later calls return false without reading.
    bool NextRecord(DiffRecord& record) override
    {
        if (!m_strProblem.empty())
            return false;
        if (!m_cursor.Next())
        {
            // Next returns false both at the end and on damage; only a non-empty Reason tells the
            // two apart.
            if (m_cursor.Reason()[0] != '\0')
                Damage(m_strRecordFile, m_cursor.Reason());
            return false;
        }
        std::size_t nLength = 0;
        const TextLineRead result =
            ReadTextLine(*m_pText, m_cursor.TextOffset(), m_szLine, sizeof(m_szLine), nLength);
        if (result != TextLineRead::Whole)
        {
            Damage(m_strTextFile, "the line of record " + std::to_string(m_cursor.Record()) + " at offset " +
                                      std::to_string(m_cursor.TextOffset()) + " " + TextLineProblem(result));
            return false;
        }
        record.m_strName = m_cursor.Text();
        record.m_strKey = DiffKeyOf(record.m_strName.data(), record.m_strName.size());
        record.m_bVariant = false;  // the record may have held a variant before
        record.m_strSee.clear();
        // Only a smaller key is refused, so several records may share one key: A, B, B, C passes,
        // while A, C, B stops at the second B-side step, the record with key B. CompareSides needs
        // this order to gather the records of a key in one run.
        if (record.m_strKey < m_strLastKey)
        {
            Damage(m_strRecordFile, "record " + std::to_string(m_cursor.Record()) + " (" +
                                        Utf8(record.m_strName) +
                                        ") is out of key order; diff reads a database's records in the order "
                                        "ngdb build writes them");
            return false;
        }
        m_strLastKey = record.m_strKey;
        record.m_strFields.clear();
        CFieldSplitter splitter(m_szLine, nLength);
        const char* pField = nullptr;
        std::size_t nField = 0;
        for (bool bFirst = true; splitter.Next(pField, nField); bFirst = false)
        {
            // The test is on bFirst and not on m_strFields being empty, so that an empty first
            // field keeps its tab: the fields "" and "x" give "\tx", not "x".
            if (!bFirst)
                record.m_strFields += '\t';
            record.m_strFields.append(pField, nField);
        }
        return true;
    }

    // Puts the side back before its first record. The last key has to be cleared too, or the first
    // record of the second pass would be compared with the last one of the first pass and refused
    // as out of order.
    bool Restart()
    {
        m_strLastKey.clear();
        const std::string strBase = GetTableBaseName(kNamesTable);
        m_strRecordFile = InFolder(m_strName, strBase + kRecordFileExtension);
        m_strTextFile = InFolder(m_strName, strBase + kTextFileExtension);
        if (!m_cursor.Open(*m_pRecord))
        {
            Damage(m_strRecordFile, m_cursor.Reason());
            return false;
        }
        return true;
    }

    void Damage(const std::string& strFile, const std::string& strWhat)
    {
        m_strProblem = strFile + ": " + strWhat + " (damaged; see ngdb check)";
    }

    std::string m_strName;
    std::string m_strRecordFile;
    std::string m_strTextFile;
    CStreamSource m_recordStream;
    CStreamSource m_textStream;
    CByteSource* m_pRecord;
    CByteSource* m_pText;
    CRecordCursor m_cursor;
    std::string m_strLastKey;
    char m_szLine[kLineBufferSize];
};

const char* ChangeName(DiffChange change)
{
    switch (change)
    {
        case DiffChange::Added:
            return "added";
        case DiffChange::Removed:
            return "removed";
        case DiffChange::Changed:
            break;
    }
    return "changed";
}

// Gives one output line without its line feed, in UTF-8. A record with the name N and the fields a
// and b becomes N, tab, a, tab, b, because m_strFields already holds the tabs between fields; a
// variant shows the name it refers to in place of fields.
std::string SourceLineOf(const DiffRecord& record)
{
    if (record.m_bVariant)
        return Utf8(record.m_strName) + std::string(1, kVariantListEnd) + " " + kVariantWord + " " +
               Utf8(record.m_strSee);
    return Utf8(record.m_strName) + "\t" + Utf8(record.m_strFields);
}

// Returns the text with its quotes and escapes. The replace handler puts U+FFFD in place of
// invalid UTF-8, where the default handler would throw; this matters for the side names, which are
// passed in without going through Utf8.
std::string JsonString(const std::string& strText)
{
    return nlohmann::json(strText).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

// The side keeps pointers to both sources, so they must live as long as it does. On failure the
// result is null and strReason holds the problem.
std::unique_ptr<CDiffSide> OpenDatabaseSide(CByteSource& record, CByteSource& text,
                                            const std::string& strName, std::string& strReason)
{
    std::unique_ptr<CDatabaseSide> pSide(new CDatabaseSide(strName));
    if (!pSide->Open(record, text))
    {
        strReason = pSide->Problem();
        return nullptr;
    }
    return pSide;
}

std::unique_ptr<CDiffSide> OpenDiffSide(const std::string& strPath, const DiffOptions& options,
                                        std::string& strReason)
{
    std::error_code error;
    const std::filesystem::path path = PathFromUtf8(strPath);
    // The error_code overload does not throw; a path that cannot be examined counts as no
    // directory and goes on to the file test below.
    if (std::filesystem::is_directory(path, error))
    {
        // The index is not required here, in line with OpenFolder, which then compares the records
        // without variants.
        if (!IsFile(path / "nmean.cor") || !IsFile(path / "nmean.ext"))
        {
            strReason = strPath + ": a folder without a names database (no nmean.cor and nmean.ext)";
            return nullptr;
        }
        std::unique_ptr<CDatabaseSide> pSide(new CDatabaseSide(strPath));
        if (!pSide->OpenFolder(strPath))
        {
            strReason = pSide->Problem();
            return nullptr;
        }
        return pSide;
    }
    if (!IsFile(path))
    {
        strReason = strPath + ": neither a source file nor a database folder";
        return nullptr;
    }
    std::FILE* pFile = OpenFile(path, "rb");
    if (pFile == nullptr)
    {
        strReason = strPath + ": cannot read: " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<CDiffSide> pSide = OpenSourceSide(pFile, strPath, options, strReason);
    // The file is closed whether or not the side could be opened, so a returned side must not
    // depend on pFile any more.
    std::fclose(pFile);
    return pSide;
}

// Merges two sides sorted by key, holding just the records of the current key in memory. With old
// keys A, C and new keys A, B, C, it compares A with A, reports B as added, then compares C with
// C. The entry is reused, so fnEntry must copy whatever it wants to keep.
bool CompareSides(CDiffSide& oldSide, CDiffSide& newSide,
                  const std::function<void(const DiffEntry&)>& fnEntry, std::string& strReason)
{
    DiffRecord oldRecord;
    DiffRecord newRecord;
    bool bOld = oldSide.Next(oldRecord);
    bool bNew = newSide.Next(newRecord);
    DiffEntry entry;
    for (;;)
    {
        // A side with a problem also stops delivering records. Without this test its damage would
        // pass for the end of the side, and the other side's remaining records would be reported
        // as added or removed.
        if (!oldSide.Problem().empty() || !newSide.Problem().empty())
        {
            strReason = !oldSide.Problem().empty() ? oldSide.Problem() : newSide.Problem();
            return false;
        }
        if (!bOld && !bNew)
            return true;
        // The smaller key of the two fronts, and every record of it on each side.
        const std::string strKey = !bNew || (bOld && oldRecord.m_strKey <= newRecord.m_strKey)
                                       ? oldRecord.m_strKey
                                       : newRecord.m_strKey;
        entry.m_vecOld.clear();
        entry.m_vecNew.clear();
        while (bOld && oldRecord.m_strKey == strKey)
        {
            entry.m_vecOld.push_back(std::move(oldRecord));
            bOld = oldSide.Next(oldRecord);
        }
        while (bNew && newRecord.m_strKey == strKey)
        {
            entry.m_vecNew.push_back(std::move(newRecord));
            bNew = newSide.Next(newRecord);
        }
        // The lists are compared position by position, so the same records in another order under
        // one key count as a change.
        if (entry.m_vecOld == entry.m_vecNew)
            continue;
        entry.m_change = entry.m_vecOld.empty()   ? DiffChange::Added
                         : entry.m_vecNew.empty() ? DiffChange::Removed
                                                  : DiffChange::Changed;
        entry.m_strName = entry.m_vecNew.empty() ? entry.m_vecOld[0].m_strName : entry.m_vecNew[0].m_strName;
        fnEntry(entry);
    }
}

CDiffWriter::CDiffWriter(std::FILE* pOut, bool bJson, const std::string& strOld, const std::string& strNew)
    : m_pOut(pOut), m_bJson(bJson), m_strOld(strOld), m_strNew(strNew), m_nEntries(0)
{
}

void CDiffWriter::Add(const DiffEntry& entry)
{
    if (m_bJson)
    {
        // The opening of the document is written with the first entry and a comma before each
        // later one, which is why m_nEntries is raised only at the end. Emptying the buffer does
        // not touch the count, so the opening is not repeated.
        m_strBuffer += m_nEntries == 0 ? "{\"old\":" + JsonString(m_strOld) +
                                             ",\"new\":" + JsonString(m_strNew) + ",\"changes\":["
                                       : ",";
        nlohmann::ordered_json oldLines = nlohmann::ordered_json::array();
        nlohmann::ordered_json newLines = nlohmann::ordered_json::array();
        for (const DiffRecord& record : entry.m_vecOld)
            oldLines.push_back(SourceLineOf(record));
        for (const DiffRecord& record : entry.m_vecNew)
            newLines.push_back(SourceLineOf(record));
        // ordered_json keeps the members in the order given here; the plain json type would sort
        // them by name.
        const nlohmann::ordered_json change = {{"name", Utf8(entry.m_strName)},
                                               {"change", ChangeName(entry.m_change)},
                                               {"old", oldLines},
                                               {"new", newLines}};
        m_strBuffer += change.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    else
    {
        if (m_nEntries == 0)
            m_strBuffer += "--- " + m_strOld + "\n+++ " + m_strNew + "\n";
        m_strBuffer += "@@ " + Utf8(entry.m_strName) + ": " + ChangeName(entry.m_change) + " @@\n";
        for (const DiffRecord& record : entry.m_vecOld)
            m_strBuffer += "-" + SourceLineOf(record) + "\n";
        for (const DiffRecord& record : entry.m_vecNew)
            m_strBuffer += "+" + SourceLineOf(record) + "\n";
    }
    ++m_nEntries;
    // Keeps memory bounded on long diffs. What remains below 65,536 bytes waits in the buffer
    // until Finish.
    if (m_strBuffer.size() >= 65536)
    {
        std::fwrite(m_strBuffer.data(), 1, m_strBuffer.size(), m_pOut);
        m_strBuffer.clear();
    }
}

// Call once, after the last Add: it writes the rest of the buffer, and a second call would append
// another JSON ending. Without entries JSON still gives a complete document with an empty changes
// list, while the text form writes nothing.
std::size_t CDiffWriter::Finish()
{
    if (m_bJson)
    {
        if (m_nEntries == 0)
            m_strBuffer +=
                "{\"old\":" + JsonString(m_strOld) + ",\"new\":" + JsonString(m_strNew) + ",\"changes\":[";
        m_strBuffer += "]}\n";
    }
    std::fwrite(m_strBuffer.data(), 1, m_strBuffer.size(), m_pOut);
    m_strBuffer.clear();
    std::fflush(m_pOut);
    return m_nEntries;
}

// Both sides are opened before the writer exists, so an unreadable side leaves pOut untouched.
DiffResult RunDiffOf(const std::string& strOld, const std::string& strNew, bool bJson,
                     const DiffOptions& options, std::FILE* pOut, std::string& strReason)
{
    std::unique_ptr<CDiffSide> pOld = OpenDiffSide(strOld, options, strReason);
    if (pOld == nullptr)
        return DiffResult::Unreadable;
    std::unique_ptr<CDiffSide> pNew = OpenDiffSide(strNew, options, strReason);
    if (pNew == nullptr)
        return DiffResult::Unreadable;
    CDiffWriter writer(pOut, bJson, strOld, strNew);
    if (!CompareSides(
            *pOld, *pNew, [&writer](const DiffEntry& entry) { writer.Add(entry); }, strReason))
    {
        // Entries found before the problem are still written and the JSON is closed properly; only
        // the result tells the caller that the diff is incomplete.
        writer.Finish();
        return DiffResult::Unreadable;
    }
    return writer.Finish() == 0 ? DiffResult::Same : DiffResult::Different;
}
