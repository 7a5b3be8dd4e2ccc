// Comparing two glossaries, each a source text or a database folder, name by name in key order.
#pragma once

#include <string>
#include <vector>

// One record of a side: its name and its fields joined by TAB (code page 1252).
struct DiffRecord
{
    std::string m_strKey;  // the name's key (the engine's normalised form)
    std::string m_strName;
    std::string m_strFields;
    bool operator==(const DiffRecord& other) const
    {
        return m_strName == other.m_strName && m_strFields == other.m_strFields;
    }
};

// Reads one side: a database folder (its record and text files) or a source file.
// The records come back in key order (same key: record or source order). False with
// a reason for anything else, a damaged database or a bad source.
bool LoadDiffSide(const std::string& strPath, std::vector<DiffRecord>& vecRecords, std::string& strReason);

enum class DiffChange
{
    Added,
    Removed,
    Changed,
};

// One name that differs: its records on each side.
struct DiffEntry
{
    DiffChange m_change;
    std::string m_strName;  // as the newer side stores it (the older one for a removal)
    std::vector<DiffRecord> m_vecOld;
    std::vector<DiffRecord> m_vecNew;
};

// The names that differ, in key order.
std::vector<DiffEntry> CompareSides(const std::vector<DiffRecord>& vecOld,
                                    const std::vector<DiffRecord>& vecNew);

// The differences in unified-diff style: "--- OLD", "+++ NEW", then per name a
// "@@ NAME: added|removed|changed @@" line and its records as source lines, "-"
// for the old side and "+" for the new (UTF-8).
std::string FormatDiffText(const std::string& strOld, const std::string& strNew,
                           const std::vector<DiffEntry>& vecEntries);

// The same as one JSON object: {"old", "new", "changes": [{"name", "change", "old", "new"}]}.
std::string FormatDiffJson(const std::string& strOld, const std::string& strNew,
                           const std::vector<DiffEntry>& vecEntries);
