// One side of a comparison of two glossaries: its records in key order, read one at a time.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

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

// The key of a record's name (the engine's normalised form), for DiffRecord::m_strKey.
std::string DiffKeyOf(const char* pName, std::size_t nLength);

// How much of a source is sorted in memory at a time, and where the sorted runs go
// when a source is larger than that.
struct DiffOptions
{
    static constexpr std::size_t kDefaultRunBytes = 8u << 20;
    std::size_t m_nRunBytes = kDefaultRunBytes;
    std::filesystem::path m_tempParent;  // empty: the system's temporary folder
};

// One side of a comparison, read one record at a time in key order (same key: record
// or source order). Memory stays within a bounded budget whatever the side's size
// (see docs/ngdb.md): a database is read through the engine's bounded reads, a source
// is sorted in runs of DiffOptions::m_nRunBytes.
class CDiffSide
{
public:
    virtual ~CDiffSide() = default;
    // The next record; false at the end, and at a problem (Problem() then says what).
    virtual bool Next(DiffRecord& record) = 0;
    const std::string& Problem() const { return m_strProblem; }

protected:
    std::string m_strProblem;
};
