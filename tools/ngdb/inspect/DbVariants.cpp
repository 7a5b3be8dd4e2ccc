// ReadVariants: an in-order walk of the index that tells variants from names by their first records.
#include "tools/ngdb/inspect/DbVariants.h"

#include "base/Cp1252.h"
#include "engine/EngineContext.h"
#include "engine/IndexFormat.h"
#include "engine/RecordCursor.h"
#include "engine/TreeIndex.h"
#include "tools/ngdb/builder/SourceEntry.h"
#include "tools/ngdb/builder/SourceReader.h"

#include <cstring>

namespace
{
// The walk may report damage more than once; the first reason is kept and later ones are dropped.
// pUser is the string set with SetUser.
void KeepFirstDamage(void* pUser, const char* pszReason)
{
    std::string& strDamage = *static_cast<std::string*>(pUser);
    if (strDamage.empty())
        strDamage = pszReason;
}
}  // namespace

void ReadVariants(ByteSpan tre, ByteSpan cor, std::vector<DbVariant>& vecVariants, std::string& strDamage)
{
    CImageSource corSource;
    corSource.Open(cor.m_pData, cor.m_nSize);
    ReadVariants(tre, corSource, vecVariants, strDamage);
}

// Visits the index entries in key order, builds the key that each entry's first record would give,
// and keeps the entries whose own key differs. An entry SMYTHE that leads to a record named SMITH
// is a variant; the entry SMITH is not.
void ReadVariants(ByteSpan tre, CByteSource& cor, std::vector<DbVariant>& vecVariants, std::string& strDamage)
{
    vecVariants.clear();
    strDamage.clear();
    CRecordCursor records;
    if (!records.Open(cor))
        return;  // no records: no key can be told apart (the dump reports the file)
    TableImages images{ByteSpan{nullptr, 0}, ByteSpan{nullptr, 0}, tre};
    CEngineContext context = CEngineContext::ForImages(&images);
    context.SetDamageSink(&KeepFirstDamage);
    context.SetUser(&strDamage);
    CTreeIndex index(tre, context);
    CIndexCursor cursor;
    for (bool bAt = index.SeekAtLeast("", cursor); bAt; bAt = index.Next(cursor))
    {
        const IndexEntry& entry = cursor.Entry();
        // The number and count are tested first, so Read is not called with a negative record.
        if (entry.m_nFirstRecord < 0 || entry.m_nRecordCount < 1 || !records.Read(entry.m_nFirstRecord))
            continue;
        const std::size_t nLength = std::strlen(records.Text());
        // A name longer than a key is skipped before MakeNameKey writes into the fixed buffer.
        if (nLength > kMaxKeyLength)
            continue;
        char szNameKey[kIndexKeySize];
        MakeNameKey(reinterpret_cast<const unsigned char*>(records.Text()), nLength, szNameKey);
        // Both keys are still padded here, so the padding may be cut only after this comparison.
        if (std::strcmp(szNameKey, entry.m_szKey) == 0)
            continue;
        std::string strKey = entry.m_szKey;
        while (!strKey.empty() && strKey.back() == ' ')
            strKey.pop_back();
        vecVariants.push_back(DbVariant{strKey, entry.m_nFirstRecord, entry.m_nRecordCount,
                                        std::string(records.Text(), nLength)});
    }
}

// Keys SMYTHE and SMITHE of the name SMITH give "SMYTHE, SMITHE: see SMITH" and a line feed.
std::string VariantLine(const std::vector<std::string>& vecKeys, const std::string& strName,
                        std::vector<std::string>& vecLeftOut)
{
    std::string strLine;
    for (const std::string& strKey : vecKeys)
    {
        if (!IsWritableVariant(reinterpret_cast<const unsigned char*>(strKey.data()), strKey.size()))
        {
            vecLeftOut.push_back(strKey);
            continue;
        }
        // Tests the text and not the position, so a refused first key leaves no leading separator.
        if (!strLine.empty())
            strLine += std::string(1, kVariantSeparator) + " ";
        AppendCp1252AsUtf8(strLine, strKey.data(), strKey.size());
    }
    // With every key refused there is no line at all, and the caller appends nothing.
    if (strLine.empty())
        return strLine;
    strLine += std::string(1, kVariantListEnd) + " " + kVariantWord + " ";
    AppendCp1252AsUtf8(strLine, strName.data(), strName.size());
    return strLine + "\n";
}
