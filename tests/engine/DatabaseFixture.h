// Test support: writing fixture databases (index trees, record files, text files) into a temporary folder.
#pragma once

#include "base/ByteOrder.h"
#include "engine/IndexFormat.h"
#include "engine/RecordFormat.h"
#include "engine/ViewerContext.h"
#include "tests/settings/TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport
{
// The byte that ends each part of a record's text.
inline const std::string kSep = "\xFF";

// Names that sort in the order of i: "NAME000", "NAME001", ...
inline std::string Name(int i)
{
    char szName[16];
    std::snprintf(szName, sizeof(szName), "NAME%03d", i);
    return szName;
}

// An index entry for a name; the name is put into key form unless bRaw.
inline IndexEntry MakeEntry(const std::string& strName, int32_t nFirst, int32_t nCount, bool bRaw = false)
{
    IndexEntry entry;
    std::memset(&entry, 0, sizeof(entry));
    entry.m_nFirstRecord = nFirst;
    entry.m_nRecordCount = nCount;
    char szKey[64] = {};
    strName.copy(szKey, sizeof(szKey) - 1);
    if (!bRaw)
        NormalizeKey(szKey);
    std::memcpy(entry.m_szKey, szKey, kIndexKeySize - 1);
    return entry;
}

// One node of a hand-drawn tree: its entries and its child node numbers (-1 for no
// child; empty for a leaf).
struct FixtureNode
{
    std::vector<IndexEntry> m_vecEntries;
    std::vector<int> m_vecChildren;
};

// The bytes of an index file: node k at IndexNodeOffset(k), root node nRoot (or -1).
inline std::string BuildIndex(const std::vector<FixtureNode>& vecNodes, int nRoot, int32_t nSecondWord = -1)
{
    std::string strBytes(kIndexHeaderSize + vecNodes.size() * kIndexNodeSize, '\0');
    unsigned char* p = reinterpret_cast<unsigned char*>(&strBytes[0]);
    EncodeIndexHeader(
        IndexHeader{nRoot < 0 ? kNoOffset : static_cast<int32_t>(IndexNodeOffset(nRoot)), nSecondWord}, p);
    for (std::size_t k = 0; k < vecNodes.size(); ++k)
    {
        IndexNode node;
        std::memset(&node, 0, sizeof(node));
        node.m_nKeyCount = static_cast<int32_t>(vecNodes[k].m_vecEntries.size());
        for (std::size_t j = 0; j < vecNodes[k].m_vecEntries.size(); ++j)
            node.m_aEntries[j] = vecNodes[k].m_vecEntries[j];
        for (int32_t& nChild : node.m_anChildren)
            nChild = kNoOffset;
        for (std::size_t j = 0; j < vecNodes[k].m_vecChildren.size(); ++j)
        {
            const int nChildNode = vecNodes[k].m_vecChildren[j];
            node.m_anChildren[j] =
                nChildNode < 0 ? kNoOffset : static_cast<int32_t>(IndexNodeOffset(nChildNode));
        }
        EncodeIndexNode(node, p + IndexNodeOffset(static_cast<int64_t>(k)));
    }
    strBytes += static_cast<char>(kIndexFormatMark);
    return strBytes;
}

// A B-tree over entries sorted in key order: nodes of 1 to 4 keys, several levels
// for more than 4 entries, keys in inner nodes as well as in leaves.
inline std::string BuildTreeIndex(std::vector<IndexEntry> vecEntries)
{
    std::sort(vecEntries.begin(), vecEntries.end(),
              [](const IndexEntry& a, const IndexEntry& b) { return CompareKeys(a.m_szKey, b.m_szKey) < 0; });
    std::vector<FixtureNode> vecNodes;
    struct Builder
    {
        std::vector<FixtureNode>& m_vecNodes;
        int Build(const std::vector<IndexEntry>& vec, std::size_t nBegin, std::size_t nEnd)
        {
            if (nBegin >= nEnd)
                return -1;
            const int nNode = static_cast<int>(m_vecNodes.size());
            m_vecNodes.emplace_back();
            const std::size_t nCount = nEnd - nBegin;
            if (nCount <= 4)
            {
                m_vecNodes[nNode].m_vecEntries.assign(vec.begin() + nBegin, vec.begin() + nEnd);
                return nNode;
            }
            // Separators spread evenly, the rest split among the children.
            const std::size_t nKeys = std::min<std::size_t>(4, nCount / 2);
            const std::size_t nRest = nCount - nKeys;
            std::size_t nAt = nBegin;
            std::vector<IndexEntry> vecKeys;
            std::vector<int> vecChildren;
            for (std::size_t c = 0; c <= nKeys; ++c)
            {
                const std::size_t nGroup = nRest / (nKeys + 1) + (c < nRest % (nKeys + 1) ? 1 : 0);
                vecChildren.push_back(Build(vec, nAt, nAt + nGroup));
                nAt += nGroup;
                if (c < nKeys)
                    vecKeys.push_back(vec[nAt++]);
            }
            m_vecNodes[nNode].m_vecEntries = vecKeys;
            m_vecNodes[nNode].m_vecChildren = vecChildren;
            return nNode;
        }
    };
    Builder builder{vecNodes};
    const int nRoot = builder.Build(vecEntries, 0, vecEntries.size());
    return BuildIndex(vecNodes, nRoot);
}

struct FixtureRecord
{
    int32_t m_nTextOffset;
    std::string m_strText;
};

// The bytes of a record file with text size S.
inline std::string BuildRecordFile(int32_t nTextSize, const std::vector<FixtureRecord>& vecRecords)
{
    std::string strBytes;
    std::vector<unsigned char> vecRecord(static_cast<std::size_t>(RecordStride(nTextSize)));
    for (const FixtureRecord& record : vecRecords)
    {
        EXPECT_TRUE(
            EncodeRecord(record.m_nTextOffset, record.m_strText.c_str(), nTextSize, vecRecord.data()));
        strBytes.append(reinterpret_cast<const char*>(vecRecord.data()), vecRecord.size());
    }
    unsigned char abTrailer[kRecordTrailerSize];
    EncodeRecordTrailer(nTextSize, abTrailer);
    strBytes.append(reinterpret_cast<const char*>(abTrailer), sizeof(abTrailer));
    return strBytes;
}

// One name of a fixture database: its record text and its ".ext" line.
struct FixtureName
{
    std::string m_strName;
    std::string m_strRecordText;
    std::string m_strLine;
};

// The files of a table of the names, name i as record i: the text file (".ext"),
// the record file (".cor") with text size nTextSize, and the index (".tre").
struct FixtureTable
{
    std::string m_strExt;
    std::string m_strCor;
    std::string m_strTre;
};
inline FixtureTable BuildFixtureTable(const std::vector<FixtureName>& vecNames, int32_t nTextSize)
{
    FixtureTable table;
    std::vector<FixtureRecord> vecRecords;
    std::vector<IndexEntry> vecEntries;
    for (std::size_t i = 0; i < vecNames.size(); ++i)
    {
        vecRecords.push_back(
            FixtureRecord{static_cast<int32_t>(table.m_strExt.size()), vecNames[i].m_strRecordText});
        table.m_strExt += vecNames[i].m_strLine;
        vecEntries.push_back(MakeEntry(vecNames[i].m_strName, static_cast<int32_t>(i), 1));
    }
    table.m_strCor = BuildRecordFile(nTextSize, vecRecords);
    table.m_strTre = BuildTreeIndex(vecEntries);
    return table;
}

// A names database (table 1, "nmean") in a temporary folder that the viewer's
// settings name as NGPath and LinDir, with the data-disc marker in place. Name i is
// record i.
class CFixtureDatabase
{
public:
    CFixtureDatabase() : m_paths(m_dir.AsSetting(), m_dir.AsSetting(), "")
    {
        WriteFile(m_dir.File("ngdb.id"), "");
    }

    void Write(const std::vector<FixtureName>& vecNames, int32_t nTextSize = 64)
    {
        const FixtureTable table = BuildFixtureTable(vecNames, nTextSize);
        WriteFile(File(".ext"), table.m_strExt);
        WriteFile(File(".cor"), table.m_strCor);
        WriteFile(File(".tre"), table.m_strTre);
    }

    std::string File(const std::string& strExtension) const { return m_dir.File("nmean" + strExtension); }
    const CTempDir& Dir() const { return m_dir; }
    InstallPaths& Paths() { return m_paths.Paths(); }
    // The viewer's engine context over those settings, asking for the disc through
    // prompt (none: nobody to ask, a missing disc gives the lookup up).
    CEngineContext Context(const DiscPrompt& prompt = DiscPrompt{nullptr, nullptr}) const
    {
        return MakeViewerContext(m_paths.Paths(), prompt);
    }

private:
    CTempDir m_dir;
    CTestInstallPaths m_paths;
};
}  // namespace testsupport
