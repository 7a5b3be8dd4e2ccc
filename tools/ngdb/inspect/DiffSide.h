// One side of a comparison of two glossaries: its records in key order, read one at a time.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// One record of a side: its name and its fields joined by TAB (code page 1252).
// A variant is a record too: its key, the variant in key form as m_strName, and
// the key of the name it belongs to as m_strFields (so that SMYTHE: see Smith and
// SMYTHE: see SMITH are the same), the name as written in m_strSee.
struct DiffRecord
{
    std::string m_strKey;  // the name's key (the engine's normalised form)
    std::string m_strName;
    std::string m_strFields;
    bool m_bVariant = false;
    std::string m_strSee;  // a variant: the name it belongs to, as written
    bool operator==(const DiffRecord& other) const
    {
        return m_bVariant == other.m_bVariant && m_strName == other.m_strName &&
               m_strFields == other.m_strFields;
    }
};

// The record of a variant (code page 1252: the variant in key form without its
// padding, the name as written).
DiffRecord DiffVariantOf(const std::string& strVariant, const std::string& strName);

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
    // The next record or variant, in key order; false at the end, and at a problem
    // (Problem() then says what).
    bool Next(DiffRecord& record);
    const std::string& Problem() const { return m_strProblem; }

protected:
    // The next record of the side's own, in key order.
    virtual bool NextRecord(DiffRecord& record) = 0;
    // The side's variants (any order; few, so held), merged into the records by key.
    void SetVariants(std::vector<DiffRecord> vecVariants);

    std::string m_strProblem;

private:
    std::vector<DiffRecord> m_vecVariants;
    std::size_t m_nNextVariant = 0;
    DiffRecord m_pending;  // the next record, read ahead
    bool m_bPending = false;
    bool m_bRecordsEnded = false;
};
