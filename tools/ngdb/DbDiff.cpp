// LoadDiffSide and CompareSides: both sides read into records in key order, then merged.
#include "tools/ngdb/DbDiff.h"

#include "engine/IndexFormat.h"
#include "engine/RecordFormat.h"
#include "engine/TableFiles.h"
#include "engine/TextFormat.h"
#include "tools/ngdb/Cp1252.h"
#include "tools/ngdb/DbBuilder.h"
#include "tools/ngdb/FileIo.h"
#include "tools/ngdb/SourceReader.h"
#include "tools/ngdb/TableImage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace
{
// The key, name and fields are held in code page 1252 on both sides, so text passes through here
// only on its way into a report.
std::string Utf8(const std::string& strCp1252)
{
    return Cp1252ToUtf8(strCp1252.data(), strCp1252.size());
}

// At most kMaxKeyLength bytes of the name go into the key. Longer names that agree in those bytes
// therefore share a key, and CompareSides treats their records as one group.
std::string KeyOf(const char* pName, std::size_t nLength)
{
    char szKey[kIndexKeySize + 1] = {};
    MakeNameKey(reinterpret_cast<const unsigned char*>(pName), std::min(nLength, kMaxKeyLength), szKey);
    return szKey;
}

// Reads the record and text files and never the index, so a difference that lies in the index
// alone does not show. The first damaged record fails the whole side, and vecRecords may then
// already hold the records before it.
bool LoadFolder(const std::string& strFolder, std::vector<DiffRecord>& vecRecords, std::string& strReason)
{
    TableFile cor;
    TableFile ext;
    if (!ReadTableFile(strFolder, kRecordFileExtension, cor, strReason) ||
        !ReadTableFile(strFolder, kTextFileExtension, ext, strReason))
        return false;
    // This must come before the trailer is decoded: with a smaller file, the position of the
    // trailer would lie before the start of the buffer.
    if (cor.m_nSize < kRecordTrailerSize)
    {
        strReason = InFolder(strFolder, "nmean.cor") + ": too short for the record size at its end";
        return false;
    }
    const unsigned char* pCor = cor.m_buffer.Data();
    const int32_t nTextSize = DecodeRecordTrailer(pCor + cor.m_nSize - kRecordTrailerSize);
    // The record size comes from the file itself and decides both where each record lies and how
    // much text is decoded into szText, so it is checked before either use.
    if (!IsValidRecordTextSize(nTextSize))
    {
        strReason = InFolder(strFolder, "nmean.cor") + ": record size " + std::to_string(nTextSize) +
                    " is not 1 to 256 (damaged; see ngdb check)";
        return false;
    }
    const int64_t nRecords = RecordCapacity(static_cast<int64_t>(cor.m_nSize), nTextSize);
    const unsigned char* pExt = ext.m_buffer.Data();
    char szText[kRecordTextBufferSize];
    for (int64_t r = 0; r < nRecords; ++r)
    {
        int32_t nOffset = -1;
        // An offset equal to the size of the text file is refused as well, because no byte lies
        // there. With an empty text file even offset 0 fails.
        if (!DecodeRecord(pCor + RecordPosition(static_cast<int32_t>(r), nTextSize), nTextSize, nOffset,
                          szText) ||
            nOffset < 0 || static_cast<std::size_t>(nOffset) >= ext.m_nSize)
        {
            strReason = InFolder(strFolder, "nmean.cor") + ": record " + std::to_string(r) +
                        " is damaged (see ngdb check)";
            return false;
        }
        DiffRecord record;
        record.m_strName = szText;
        record.m_strKey = KeyOf(szText, record.m_strName.size());
        // The line's fields, each ended by 0xFF, up to the line feed.
        std::string strField;
        // The end of the file also ends a line, so a last line without its line feed is still
        // taken.
        for (std::size_t i = static_cast<std::size_t>(nOffset); i < ext.m_nSize && pExt[i] != kLineEnd; ++i)
        {
            if (pExt[i] == kFieldSeparator)
            {
                record.m_strFields += strField;
                record.m_strFields += '\t';
                strField.clear();
            }
            else
                strField += static_cast<char>(pExt[i]);
        }
        record.m_strFields += strField;
        // Drops the TAB of the last separator, so that the fields are joined rather than ended by
        // TAB. The bytes A 0xFF B 0xFF give "A\tB\t" and then "A\tB". Just one TAB goes, so an
        // empty last field survives: A 0xFF 0xFF becomes "A\t". A line whose last field lacks its
        // separator has strField filled and keeps all its bytes.
        if (!record.m_strFields.empty() && record.m_strFields.back() == '\t' && strField.empty())
            record.m_strFields.pop_back();
        vecRecords.push_back(std::move(record));
    }
    // CompareSides merges by ascending key and compares the records of one key as ordered lists.
    // The sort therefore has to be stable, so that equal keys stay in record order.
    std::stable_sort(vecRecords.begin(), vecRecords.end(),
                     [](const DiffRecord& left, const DiffRecord& right)
                     { return left.m_strKey < right.m_strKey; });
    return true;
}

bool LoadSource(const std::string& strPath, std::vector<DiffRecord>& vecRecords, std::string& strReason)
{
    std::vector<unsigned char> vecData;
    if (!ReadWholeFile(PathFromUtf8(strPath), vecData, 0, strReason))
    {
        // ReadWholeFile sets the reason without being given strReason's later prefix, so the path
        // as the user typed it is put in front here.
        strReason = strPath + ": " + strReason;
        return false;
    }
    CSourceReader reader(kDefaultRecordSize);
    if (!reader.ReadBytes(vecData.data(), vecData.size()))
    {
        // One problem is enough to refuse the side, so the first is reported with its line number.
        // This relies on ReadBytes returning false only when it has recorded a problem.
        const SourceProblem& problem = reader.Problems().front();
        strReason = strPath + ":" + std::to_string(problem.m_nLine) + ": " + problem.m_strReason;
        return false;
    }
    // The entries are copied below in the order the reader holds them, with no later sort as in
    // LoadFolder, so the key order that CompareSides needs comes from this call.
    reader.SortEntries();
    const CLargeArray<SourceEntry>& aEntries = reader.Entries();
    for (std::size_t i = 0; i < aEntries.size(); ++i)
    {
        const SourceLine line = reader.LineOf(aEntries[i]);
        DiffRecord record;
        record.m_strName.assign(reinterpret_cast<const char*>(line.m_pName), line.m_nNameLength);
        // The fields are taken as one run of bytes, TABs included, which is the form that
        // LoadFolder builds from the separators. The two kinds of side can be compared only while
        // both forms agree.
        record.m_strFields.assign(reinterpret_cast<const char*>(line.m_pFields), line.m_nFieldsLength);
        char szKey[kIndexKeySize] = {};
        reader.KeyOf(aEntries[i], szKey);
        record.m_strKey = szKey;
        vecRecords.push_back(std::move(record));
    }
    return true;
}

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

// The TAB after the name is written even when the record has no fields.
std::string SourceLineOf(const DiffRecord& record)
{
    return Utf8(record.m_strName) + "\t" + Utf8(record.m_strFields);
}
}  // namespace

bool LoadDiffSide(const std::string& strPath, std::vector<DiffRecord>& vecRecords, std::string& strReason)
{
    std::error_code error;
    const std::filesystem::path path = PathFromUtf8(strPath);
    // With the error code passed in, a path that cannot be examined counts as no folder instead of
    // throwing, and goes on to the checks below.
    if (std::filesystem::is_directory(path, error))
    {
        if (!IsFile(path / "nmean.cor") || !IsFile(path / "nmean.ext"))
        {
            strReason = strPath + ": a folder without a names database (no nmean.cor and nmean.ext)";
            return false;
        }
        return LoadFolder(strPath, vecRecords, strReason);
    }
    if (IsFile(path))
        return LoadSource(strPath, vecRecords, strReason);
    strReason = strPath + ": neither a source file nor a database folder";
    return false;
}

std::vector<DiffEntry> CompareSides(const std::vector<DiffRecord>& vecOld,
                                    const std::vector<DiffRecord>& vecNew)
{
    std::vector<DiffEntry> vecEntries;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < vecOld.size() || j < vecNew.size())
    {
        // The smaller key of the two fronts, and every record of it on each side.
        const std::string* pKey = nullptr;
        // If the new side is used up, the loop condition guarantees a record at i; the else branch
        // is reached only with a record at j. Equal keys go to the old side, which makes no
        // difference because the key text is the same.
        if (j >= vecNew.size() || (i < vecOld.size() && vecOld[i].m_strKey <= vecNew[j].m_strKey))
            pKey = &vecOld[i].m_strKey;
        else
            pKey = &vecNew[j].m_strKey;
        const std::string strKey = *pKey;
        DiffEntry entry;
        // The key came from one of the two fronts, so at least one of these loops takes a record
        // and the outer loop advances. With old keys A, B and new keys B, C the rounds are A
        // (removed), B (both sides) and C (added).
        while (i < vecOld.size() && vecOld[i].m_strKey == strKey)
            entry.m_vecOld.push_back(vecOld[i++]);
        while (j < vecNew.size() && vecNew[j].m_strKey == strKey)
            entry.m_vecNew.push_back(vecNew[j++]);
        // The lists are compared in order and by name and fields, not by key. A new spelling under
        // the same key, or the same records in another order, thus counts as a change.
        if (entry.m_vecOld == entry.m_vecNew)
            continue;
        entry.m_change = entry.m_vecOld.empty()   ? DiffChange::Added
                         : entry.m_vecNew.empty() ? DiffChange::Removed
                                                  : DiffChange::Changed;
        entry.m_strName = entry.m_vecNew.empty() ? entry.m_vecOld[0].m_strName : entry.m_vecNew[0].m_strName;
        vecEntries.push_back(std::move(entry));
    }
    return vecEntries;
}

std::string FormatDiffText(const std::string& strOld, const std::string& strNew,
                           const std::vector<DiffEntry>& vecEntries)
{
    // Equal sides give an empty text, without even the two header lines.
    if (vecEntries.empty())
        return std::string();
    std::string strOut = "--- " + strOld + "\n+++ " + strNew + "\n";
    for (const DiffEntry& entry : vecEntries)
    {
        strOut += "@@ " + Utf8(entry.m_strName) + ": " + ChangeName(entry.m_change) + " @@\n";
        for (const DiffRecord& record : entry.m_vecOld)
            strOut += "-" + SourceLineOf(record) + "\n";
        for (const DiffRecord& record : entry.m_vecNew)
            strOut += "+" + SourceLineOf(record) + "\n";
    }
    return strOut;
}

// Unlike the text form, equal sides still give an object here, with an empty "changes" array.
std::string FormatDiffJson(const std::string& strOld, const std::string& strNew,
                           const std::vector<DiffEntry>& vecEntries)
{
    nlohmann::ordered_json changes = nlohmann::ordered_json::array();
    for (const DiffEntry& entry : vecEntries)
    {
        nlohmann::ordered_json oldLines = nlohmann::ordered_json::array();
        nlohmann::ordered_json newLines = nlohmann::ordered_json::array();
        for (const DiffRecord& record : entry.m_vecOld)
            oldLines.push_back(SourceLineOf(record));
        for (const DiffRecord& record : entry.m_vecNew)
            newLines.push_back(SourceLineOf(record));
        changes.push_back({{"name", Utf8(entry.m_strName)},
                           {"change", ChangeName(entry.m_change)},
                           {"old", oldLines},
                           {"new", newLines}});
    }
    nlohmann::ordered_json object = {{"old", strOld}, {"new", strNew}, {"changes", changes}};
    // The indent of -1 keeps the object on one line. The replace handler puts U+FFFD in place of
    // bytes that are not valid UTF-8, for example in the given paths, where the default handler
    // would throw.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}
