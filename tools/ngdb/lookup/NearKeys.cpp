// FillNearIndex: the index walked once, record texts read in place in the record file's image.
#include "tools/ngdb/lookup/NearKeys.h"

#include "engine/ByteSource.h"
#include "engine/RecordCursor.h"
#include "engine/TreeIndex.h"
#include "tools/ngdb/lookup/NearIndex.h"
#include "tools/ngdb/lookup/NearMatch.h"

#include <cstring>
#include <string>

void FillNearIndex(CTreeIndex& index, const ByteSpan* pRecordImage, CNearIndex& nearIndex)
{
    CImageSource source;
    CRecordCursor records;
    bool bRecords = false;
    if (pRecordImage != nullptr && pRecordImage->m_pData != nullptr)
    {
        source.Open(pRecordImage->m_pData, pRecordImage->m_nSize);
        bRecords = records.Open(source);
    }
    const std::string strNone;
    CIndexCursor cursor;
    for (bool bAt = index.SeekAtLeast("", cursor); bAt; bAt = index.Next(cursor))
    {
        const IndexEntry& entry = cursor.Entry();
        const std::string strKey =
            ComparableName(entry.m_szKey, strnlen(entry.m_szKey, sizeof(entry.m_szKey)));
        if (strKey.empty())
            continue;
        if (bRecords && records.Read(entry.m_nFirstRecord))
        {
            const std::string strName = ComparableName(records.Text(), records.TextLength());
            if (strName != strKey && !strName.empty())
            {
                nearIndex.Add(strKey, entry.m_nFirstRecord, strName);
                continue;
            }
        }
        nearIndex.Add(strKey, entry.m_nFirstRecord, strNone);
    }
    nearIndex.Finish();
}
