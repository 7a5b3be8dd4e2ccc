// FillNearIndex: the index walked once, record texts read in place in the record file's image.
#include "tools/ngdb/lookup/NearKeys.h"

#include "engine/ByteSource.h"
#include "engine/RecordCursor.h"
#include "engine/TreeIndex.h"
#include "tools/ngdb/lookup/NearIndex.h"
#include "tools/ngdb/lookup/NearMatch.h"

#include <cstring>
#include <string>

namespace
{
// ComparableName into str.
void ComparableInto(const char* p, std::size_t n, std::string& str)
{
    while (n > 0 && p[n - 1] == ' ')
        --n;
    str.assign(p, n);
    for (char& c : str)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

// True when ComparableName(p, n) is strComparable, worked out in place.
bool SameComparable(const char* p, std::size_t n, const std::string& strComparable)
{
    while (n > 0 && p[n - 1] == ' ')
        --n;
    if (n != strComparable.size())
        return false;
    for (std::size_t i = 0; i < n; ++i)
    {
        const char c = p[i] >= 'a' && p[i] <= 'z' ? static_cast<char>(p[i] - 'a' + 'A') : p[i];
        if (c != strComparable[i])
            return false;
    }
    return true;
}
}  // namespace

void FillNearIndex(CTreeIndex& index, const ByteSpan* pRecordImage, CNearIndex& nearIndex)
{
    CImageSource source;
    CRecordCursor records;
    bool bRecords = false;
    if (pRecordImage != nullptr && pRecordImage->m_pData != nullptr)
    {
        source.Open(pRecordImage->m_pData, pRecordImage->m_nSize);
        bRecords = records.Open(source);
        // Every key names its first record: no more keys than records, mostly as many.
        if (bRecords && records.Count() > 0)
            nearIndex.Reserve(static_cast<std::size_t>(records.Count()));
    }
    const std::string strNone;
    std::string strKey;
    CIndexCursor cursor;
    for (bool bAt = index.SeekAtLeast("", cursor); bAt; bAt = index.Next(cursor))
    {
        // The key's comparable form made in one string kept for every key (a walk of
        // a million keys is mostly this work).
        const IndexEntry& entry = cursor.Entry();
        ComparableInto(entry.m_szKey, strnlen(entry.m_szKey, sizeof(entry.m_szKey)), strKey);
        if (strKey.empty())
            continue;
        if (bRecords && records.Read(entry.m_nFirstRecord) &&
            !SameComparable(records.Text(), records.TextLength(), strKey))
        {
            const std::string strName = ComparableName(records.Text(), records.TextLength());
            if (!strName.empty())
            {
                nearIndex.Add(strKey, entry.m_nFirstRecord, strName);
                continue;
            }
        }
        nearIndex.Add(strKey, entry.m_nFirstRecord, strNone);
    }
}
