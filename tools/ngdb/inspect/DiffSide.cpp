// One side of a comparison: the key its records are ordered by.
#include "tools/ngdb/inspect/DiffSide.h"

#include "engine/IndexFormat.h"
#include "tools/ngdb/builder/SourceReader.h"

#include <algorithm>
#include <utility>

// Gives records and variants comparable keys and merges the two into one ordered stream. A derived
// side passes its variants to SetVariants and supplies records through NextRecord; Next holds one
// record ahead and gives whichever key is lower, the record first when they are equal. A problem
// stops the stream, even with variants left.
std::string DiffKeyOf(const char* pName, std::size_t nLength)
{
    char szKey[kIndexKeySize] = {};
    MakeNameKey(reinterpret_cast<const unsigned char*>(pName), nLength, szKey);
    return szKey;
}

DiffRecord DiffVariantOf(const std::string& strVariant, const std::string& strName)
{
    DiffRecord record;
    record.m_strKey = DiffKeyOf(strVariant.data(), strVariant.size());
    record.m_strName = record.m_strKey;
    while (!record.m_strName.empty() && record.m_strName.back() == ' ')
        record.m_strName.pop_back();
    record.m_strFields = DiffKeyOf(strName.data(), strName.size());
    record.m_bVariant = true;
    record.m_strSee = strName;
    return record;
}

void CDiffSide::SetVariants(std::vector<DiffRecord> vecVariants)
{
    // Stable, so variants with the same key keep the order they were given in.
    std::stable_sort(vecVariants.begin(), vecVariants.end(),
                     [](const DiffRecord& left, const DiffRecord& right)
                     { return left.m_strKey < right.m_strKey; });
    m_vecVariants = std::move(vecVariants);
    m_nNextVariant = 0;
}

bool CDiffSide::Next(DiffRecord& record)
{
    if (!m_bPending && !m_bRecordsEnded)
    {
        m_bPending = NextRecord(m_pending);
        m_bRecordsEnded = !m_bPending;
    }
    if (!m_strProblem.empty())
        return false;
    if (m_nNextVariant < m_vecVariants.size() &&
        (!m_bPending || m_vecVariants[m_nNextVariant].m_strKey < m_pending.m_strKey))
    {
        record = m_vecVariants[m_nNextVariant++];
        return true;
    }
    if (!m_bPending)
        return false;
    // The swap leaves the caller's old record in m_pending, perhaps a variant, so NextRecord must
    // set every field, m_bVariant included.
    std::swap(record, m_pending);
    m_bPending = false;
    return true;
}
