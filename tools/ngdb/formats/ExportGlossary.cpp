// CExportGlossary: a database's records through the dump, or a source's sorted entries, grouped into names.
#include "tools/ngdb/formats/ExportGlossary.h"

#include "base/Cp1252.h"
#include "base/Files.h"
#include "engine/IndexFormat.h"
#include "engine/RecordFormat.h"
#include "engine/TextFields.h"
#include "tools/ngdb/builder/LiveFolder.h"
#include "tools/ngdb/inspect/DbDumper.h"
#include "tools/ngdb/inspect/DbVariants.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{
// Loads a glossary from a database folder or a source file and hands it out one name at a time,
// converted from code page 1252 to UTF-8. Loading sets m_bDatabase, which later selects the path
// of ForEachEntry: database records are streamed from disk during the visit, while source entries
// are sorted beforehand and visited by their group starts. Both paths look up variants in
// m_mapVariants by the number of a name's first record. A load must have succeeded before the
// visit.
std::string Utf8Of(const unsigned char* p, std::size_t n)
{
    return Cp1252ToUtf8(reinterpret_cast<const char*>(p), n);
}

// A record from its converted source line.
EntryRecord RecordOf(const SourceLine& line)
{
    EntryRecord record;
    record.m_strName = Utf8Of(line.m_pName, line.m_nNameLength);
    CSourceFields fields(line);
    const unsigned char* pField = nullptr;
    std::size_t nField = 0;
    while (fields.Next(pField, nField))
        record.m_vecFields.push_back(Utf8Of(pField, nField));
    return record;
}

// A record from a record of a database that the dump reads: its name and the fields of its line, in UTF-8.
void ReadRecordOf(const DumpRecord& dumped, EntryRecord& record)
{
    record.m_strName = Cp1252ToUtf8(dumped.m_pName, dumped.m_nNameLength);
    // Emptied first because the record is filled in place and the fields are appended.
    record.m_vecFields.clear();
    CFieldSplitter splitter(dumped.m_pLine, dumped.m_nLineLength);
    const char* pField = nullptr;
    std::size_t nField = 0;
    while (splitter.Next(pField, nField))
        record.m_vecFields.push_back(Cp1252ToUtf8(pField, nField));
}

bool IsFolder(const std::string& strPath)
{
    // The overload with an error code doesn't throw. A missing path gives false, so Load takes it
    // for a source file and the failure is reported when its size is read.
    std::error_code error;
    return std::filesystem::is_directory(PathFromUtf8(strPath), error);
}
}  // namespace

CExportGlossary::CExportGlossary() : m_bDatabase(false), m_reader(kMaxRecordTextSize) {}

bool CExportGlossary::Load(const std::string& strInput, std::vector<std::string>& vecProblems)
{
    // Kept for the messages of ForEachEntry, which can still find problems in a database after the
    // load.
    m_strInput = strInput;
    std::string strReason;
    m_bDatabase = IsFolder(strInput);
    if (m_bDatabase)
    {
        // The index is read for its variants alone, and let go before the export.
        TableFile tre;
        if (!OpenRecordsOfOneBuild(strInput, m_cor, m_ext, &tre, strReason))
        {
            vecProblems.push_back(strReason);
            return false;
        }
        std::vector<DbVariant> vecVariants;
        std::string strDamage;
        // Damage is told by a text in strDamage, so the variants are used only when that text is
        // empty.
        ReadVariants(tre.Span(), m_cor, vecVariants, strDamage);
        if (!strDamage.empty())
        {
            vecProblems.push_back(strInput + ": nmean.tre: " + strDamage + " (see ngdb check)");
            return false;
        }
        // Without this, a second load on the same object would mix in the variants of the first.
        m_mapVariants.clear();
        // Variants of one first record collect in one list in the order read: two with first
        // record 7 become two strings under key 7.
        for (const DbVariant& variant : vecVariants)
            m_mapVariants[variant.m_nFirstRecord].push_back(
                Cp1252ToUtf8(variant.m_strKey.data(), variant.m_strKey.size()));
        return true;
    }
    // The source goes straight into the reader's buffer, as ngdb build reads it.
    const std::filesystem::path path = PathFromUtf8(strInput);
    std::uintmax_t nSize = 0;
    unsigned char* pBuffer = nullptr;
    // The order matters: the size is needed for the buffer, and the buffer for the read.
    // PrepareBuffer has no reason to fill in, so an empty strReason below is taken to mean that
    // memory ran out.
    if (!GetFileSize(path, nSize, strReason) ||
        (pBuffer = m_reader.PrepareBuffer(static_cast<std::size_t>(nSize))) == nullptr ||
        !ReadFileInto(path, pBuffer, static_cast<std::size_t>(nSize), strReason))
    {
        vecProblems.push_back(strInput + ": " + (strReason.empty() ? "not enough memory" : strReason));
        return false;
    }
    m_reader.ReadPrepared(static_cast<std::size_t>(nSize));
    return Prepare(strInput, vecProblems);
}

bool CExportGlossary::LoadSourceBytes(const unsigned char* pData, std::size_t nSize,
                                      std::vector<std::string>& vecProblems)
{
    // Needed when the object held a database before; ForEachEntry would otherwise go on reading
    // its files.
    m_bDatabase = false;
    m_reader.ReadBytes(pData, nSize);
    return Prepare("source", vecProblems);
}

// The last stage of both source loads. Sorting comes before the variants and groups, because a
// name's first record number is its position among the sorted entries.
bool CExportGlossary::Prepare(const std::string& strWhat, std::vector<std::string>& vecProblems)
{
    // Cleared before any check, so that a refused source leaves no groups to visit.
    m_vecGroupStarts.clear();
    if (m_reader.ProblemCount() > 0)
    {
        for (const SourceProblem& problem : m_reader.Problems())
            vecProblems.push_back(strWhat + ":" + std::to_string(problem.m_nLine) + ": " +
                                  problem.m_strReason);
        return false;
    }
    m_reader.SortEntries();
    if (!m_reader.ResolveVariants())
    {
        for (const SourceProblem& problem : m_reader.Problems())
            vecProblems.push_back(strWhat + ":" + std::to_string(problem.m_nLine) + ": " +
                                  problem.m_strReason);
        return false;
    }
    m_mapVariants.clear();
    for (const SourceVariant& variant : m_reader.Variants())
    {
        // Keys are padded with spaces at the end, and only those are cut: "DE LA  " has length 7
        // and keeps 5, with its inner space.
        std::size_t nLength = std::strlen(variant.m_szKey);
        while (nLength > 0 && variant.m_szKey[nLength - 1] == ' ')
            --nLength;
        m_mapVariants[variant.m_nFirstRecord].push_back(Cp1252ToUtf8(variant.m_szKey, nLength));
    }
    const CLargeArray<SourceEntry>& aEntries = m_reader.Entries();
    for (std::size_t i = 0; i < aEntries.size(); ++i)
    {
        // Equal keys are neighbours after the sort, so comparing with the previous entry is
        // enough. Keys A A B C C give the starts 0, 2, 3.
        if (i == 0 || !m_reader.SameKey(aEntries[i - 1], aEntries[i]))
            m_vecGroupStarts.push_back(i);
    }
    return true;
}

std::vector<std::string> CExportGlossary::VariantsOf(int64_t nFirstRecord) const
{
    // Uses find because operator[] would insert an empty list and cannot be called in a const
    // method. A name without variants gets an empty vector.
    const auto it = m_mapVariants.find(nFirstRecord);
    return it != m_mapVariants.end() ? it->second : std::vector<std::string>();
}

bool CExportGlossary::ForEachEntry(void (*fnEntry)(void* pUser, const ExportEntry& entry), void* pUser,
                                   std::vector<std::string>& vecProblems) const
{
    if (m_bDatabase)
    {
        // The records the dump reads, grouped into names: consecutive records with one key.
        std::vector<std::string> vecDumpProblems;
        CDumpReader reader(m_cor, m_ext, vecDumpProblems);
        ExportEntry entry;
        // Holds the key of the name being collected. It is not compared until the first record has
        // set it, as the empty record list is tested first.
        char szEntryKey[kIndexKeySize] = {};
        char szKey[kIndexKeySize];
        DumpRecord dumped;
        for (bool bRead = reader.Open(); bRead && reader.Next(dumped);)
        {
            // The key is made from the name's original bytes, before the conversion to UTF-8.
            // Names that differ in spelling but share a key fall into one entry.
            MakeNameKey(reinterpret_cast<const unsigned char*>(dumped.m_pName), dumped.m_nNameLength, szKey);
            const bool bFirst =
                entry.m_vecRecords.empty() || std::memcmp(szKey, szEntryKey, kIndexKeySize) != 0;
            // A name is known to be complete only when another key arrives. With keys A A B, the
            // entry for A is passed on when B is read. The entry is then reused, so the callback
            // must copy what it wants to keep.
            if (bFirst && !entry.m_vecRecords.empty())
            {
                fnEntry(pUser, entry);
                entry.m_vecRecords.clear();
            }
            entry.m_vecRecords.emplace_back();
            ReadRecordOf(dumped, entry.m_vecRecords.back());
            if (bFirst)
            {
                // Done for the first record of a name only: it gives the headword, and its number
                // is the one m_mapVariants is keyed by.
                std::memcpy(szEntryKey, szKey, kIndexKeySize);
                entry.m_strHeadword = entry.m_vecRecords.back().m_strName;
                entry.m_vecVariants = VariantsOf(dumped.m_nRecord);
            }
        }
        // Checked after the loop, so it also covers an Open that failed, and before the last name
        // is passed on.
        if (reader.ProblemCount() > 0)
        {
            for (const std::string& strProblem : vecDumpProblems)
                vecProblems.push_back(m_strInput + ": " + strProblem);
            vecProblems.push_back(m_strInput +
                                  ": records that no export can hold (see ngdb check and ngdb dump)");
            return false;
        }
        // The last name has no following key to push it out. A database without records makes no
        // call and still succeeds.
        if (!entry.m_vecRecords.empty())
            fnEntry(pUser, entry);
        return true;
    }
    const CLargeArray<SourceEntry>& aEntries = m_reader.Entries();
    ExportEntry entry;
    for (std::size_t n = 0; n < m_vecGroupStarts.size(); ++n)
    {
        // A group ends where the next starts, the last one at the end of the entries: starts 0, 2,
        // 3 with 5 entries give 0 to 2, 2 to 3 and 3 to 5, the end excluded. No group is empty, so
        // front() below is valid.
        const std::size_t nEnd = n + 1 < m_vecGroupStarts.size() ? m_vecGroupStarts[n + 1] : aEntries.size();
        entry.m_vecRecords.clear();
        for (std::size_t i = m_vecGroupStarts[n]; i < nEnd; ++i)
            entry.m_vecRecords.push_back(RecordOf(m_reader.LineOf(aEntries[i])));
        entry.m_strHeadword = entry.m_vecRecords.front().m_strName;
        entry.m_vecVariants = VariantsOf(static_cast<int64_t>(m_vecGroupStarts[n]));
        fnEntry(pUser, entry);
    }
    return true;
}
