// Tests of the engine context: a table and result list given their folder or images, sinks and disc check.
#include "base/ByteOrder.h"
#include "engine/DbTable.h"
#include "engine/Query.h"
#include "engine/ResultList.h"
#include "engine/TreeIndex.h"
#include "tests/engine/DatabaseFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace testsupport;

namespace
{

// What a context's sinks and check heard.
struct Heard
{
    std::vector<std::string> m_vecDamage;
    int m_nDiscChecks = 0;
    bool m_bDiscThere = true;

    std::string Damage() const
    {
        std::string strAll;
        for (const std::string& str : m_vecDamage)
            strAll += str + "\n";
        return strAll;
    }
};

void HearDamage(void* pUser, const char* pszReason)
{
    static_cast<Heard*>(pUser)->m_vecDamage.emplace_back(pszReason);
}

bool CheckDisc(void* pUser, const DiscPrompt&)
{
    Heard* pHeard = static_cast<Heard*>(pUser);
    ++pHeard->m_nDiscChecks;
    return pHeard->m_bDiscThere;
}

enum class TableSource
{
    Folder,
    Images
};

// A table in a folder of its own, nothing registered, no marker file, no scratch
// folder: everything the engine needs comes from the context.
class EngineContextTest : public ::testing::TestWithParam<TableSource>
{
protected:
    void Write(const std::vector<FixtureName>& vecNames)
    {
        FixtureTable table = BuildFixtureTable(vecNames, 64);
        m_astrFiles[0] = std::move(table.m_strExt);
        m_astrFiles[1] = std::move(table.m_strCor);
        m_astrFiles[2] = std::move(table.m_strTre);
        Save();
    }
    // The files as they are now, on disk and as images.
    void Save()
    {
        const char* const apszExtensions[] = {".ext", ".cor", ".tre"};
        for (int f = 0; f < 3; ++f)
            WriteFile(m_dir.File(std::string("nmean") + apszExtensions[f]), m_astrFiles[f]);
        auto Image = [](const std::string& str) {
            return ByteSpan{reinterpret_cast<const unsigned char*>(str.data()), str.size()};
        };
        m_images = TableImages{Image(m_astrFiles[0]), Image(m_astrFiles[1]), Image(m_astrFiles[2])};
    }
    CEngineContext MakeContext()
    {
        m_strFolder = m_dir.AsSetting();
        CEngineContext context = GetParam() == TableSource::Folder
                                     ? CEngineContext::ForFolder(m_strFolder.c_str())
                                     : CEngineContext::ForImages(&m_images);
        context.SetDamageSink(&HearDamage);
        context.SetDiscCheck(&CheckDisc);
        context.SetUser(&m_heard);
        return context;
    }
    void MakeEngine()
    {
        const CEngineContext context = MakeContext();
        m_pList.reset();
        m_pTable.reset(new CDbTable(context));
        m_pList.reset(new CResultList(m_pTable.get(), context));
        m_pTable->SetResultList(m_pList.get());
    }
    LookupOutcome Search(const std::string& strName)
    {
        m_heard.m_vecDamage.clear();
        CQuery query;
        query.SetName(strName.c_str());
        query.SetTableIndex(1);
        return m_pTable->Lookup(query);
    }

    CTempDir m_dir;
    std::string m_astrFiles[3];
    TableImages m_images{};
    std::string m_strFolder;
    Heard m_heard;
    std::unique_ptr<CDbTable> m_pTable;
    std::unique_ptr<CResultList> m_pList;
};
}  // namespace

// Hits, misses and the disc check all go through the context: no settings, no marker file, no scratch file; the outcome is the caller's to tell.
TEST_P(EngineContextTest, LookupTakesEverythingFromItsContext)
{
    Write({{"ASH", "Ash", "an ash" + kSep + "\n"}, {"HILL", "Hill", "a hill" + kSep + "1850" + kSep + "\n"}});
    MakeEngine();
    EXPECT_EQ(m_pList->GetHistoryFile(), nullptr);

    EXPECT_EQ(Search("hill"), LookupOutcome::Found);
    ASSERT_EQ(m_pList->GetCount(), 1);
    EXPECT_STREQ(m_pList->GetName(), "HILL");
    EXPECT_STREQ(m_pList->GetEntry(0).m_szRecordText, "Hill");
    EXPECT_STREQ(m_pList->GetEntry(0).m_szSummary, "a hill, 1850,  ");
    EXPECT_STREQ(m_pList->ComposeEntryText(0), ", is thought to have been derived from:  a hill\r\n\r\n");

    EXPECT_EQ(Search("oak"), LookupOutcome::NotFound);
    EXPECT_EQ(m_pList->GetCount(), 0);
    EXPECT_TRUE(m_heard.m_vecDamage.empty()) << m_heard.Damage();

    // The disc check answers "gave up": the lookup ends quietly.
    m_heard.m_bDiscThere = false;
    EXPECT_EQ(Search("hill"), LookupOutcome::DiscDeclined);
    EXPECT_EQ(m_pList->GetCount(), 0);
    EXPECT_EQ(m_heard.m_nDiscChecks, 3);

    EXPECT_FALSE(std::filesystem::exists(m_dir.File("history.buf")));
}

// The context opens each file of the table, from its folder or its images; the
// table only says which. A file missing from the folder does not open; an image
// always does, and an empty one reads as an empty file.
TEST_P(EngineContextTest, TheContextOpensTheTablesSources)
{
    Write({{"ASH", "Ash", "an ash" + kSep + "\n"}, {"HILL", "Hill", "a hill" + kSep + "\n"}});
    const CEngineContext context = MakeContext();
    EXPECT_EQ(context.HasFixedSources(), GetParam() == TableSource::Images);

    const TableFileKind aFiles[] = {TableFileKind::Text, TableFileKind::Record};
    for (int f = 0; f < 2; ++f)
    {
        SCOPED_TRACE(f);
        CTableSource source;
        ASSERT_TRUE(context.OpenSource(aFiles[f], "nmean", source));
        ASSERT_NE(source.Get(), nullptr);
        std::string strRead(m_astrFiles[f].size(), '\0');
        ASSERT_TRUE(source.Get()->ReadAt(0, reinterpret_cast<unsigned char*>(&strRead[0]), strRead.size()));
        EXPECT_EQ(strRead, m_astrFiles[f]);
        unsigned char nByte = 0;
        EXPECT_FALSE(source.Get()->ReadAt(static_cast<int64_t>(strRead.size()), &nByte, 1));
        source.Close();
        EXPECT_EQ(source.Get(), nullptr);
    }

    std::unique_ptr<CTreeIndex> pIndex(context.OpenIndex("nmean", nullptr, nullptr));
    ASSERT_NE(pIndex, nullptr);
    int32_t nFirst = -1;
    int32_t nCount = 0;
    pIndex->Search(MakeEntry("HILL", 0, 0), nFirst, nCount);
    EXPECT_EQ(nFirst, 1);
    EXPECT_EQ(nCount, 1);
    pIndex->Close();

    // No record file in the folder; an empty image in memory.
    std::filesystem::remove(m_dir.File("nmean.cor"));
    m_images.m_record = ByteSpan{};
    CTableSource source;
    ASSERT_TRUE(context.OpenSource(TableFileKind::Text, "nmean", source));
    const bool bOpened = context.OpenSource(TableFileKind::Record, "nmean", source);
    EXPECT_EQ(bOpened, GetParam() == TableSource::Images);
    if (bOpened)
    {
        int64_t nLength = -1;
        unsigned char nByte = 0;
        EXPECT_FALSE(source.Get()->ReadTail(&nByte, 1, nLength));
        EXPECT_EQ(nLength, 0);
    }
    else
    {
        EXPECT_EQ(source.Get(), nullptr);  // the text file it held was closed first
    }
}

// Damage in the record and text files: the viewer's harmless result (a miss or an
// empty record), and the reason said, with its place.
TEST_P(EngineContextTest, RecordAndTextDamageSayWhy)
{
    Write({{"HILL", "Hill", "a hill" + kSep + "\n"}});
    const std::string strGoodCor = m_astrFiles[1];
    auto Trailer = [](int32_t nTextSize)
    {
        std::string str(4, '\0');
        WriteInt32Le(reinterpret_cast<unsigned char*>(&str[0]), nTextSize);
        return str;
    };
    std::string strFarText = strGoodCor;
    WriteInt32Le(reinterpret_cast<unsigned char*>(&strFarText[0]), 999);
    std::string strNoNul = strGoodCor;
    std::fill(strNoNul.begin() + 4, strNoNul.begin() + 68, 'x');
    const struct
    {
        const char* m_pszCase;
        std::string m_strCor;
        const char* m_pszReason;
    } aCases[] = {
        {"three bytes", "abc", "record file: too short for its 4-byte trailer"},
        {"S = 300", std::string(8, 'x') + Trailer(300),
         "record file: text size 300 in its trailer, not 1 to 256"},
        {"record beyond the end", Trailer(60), "record 0: not in the record file (it holds 0)"},
        {"text without NUL", strNoNul, "record 0: its text has no NUL within its first 64 bytes"},
        {"text offset beyond the end", strFarText, "text offset 999: not in the text file"},
    };
    for (const auto& damage : aCases)
    {
        m_astrFiles[1] = damage.m_strCor;
        Save();
        MakeEngine();
        Search("hill");
        ASSERT_EQ(m_pList->GetCount(), 1) << damage.m_pszCase;
        EXPECT_STREQ(m_pList->ComposeEntryText(0), "") << damage.m_pszCase;
        EXPECT_NE(m_heard.Damage().find(damage.m_pszReason), std::string::npos) << damage.m_pszCase << ":\n"
                                                                                << m_heard.Damage();
    }
}

// An index that is not an index, in the folder or as an image: the lookup's outcome
// says so and the reason goes to the damage sink; nothing is shown or ended here.
TEST_P(EngineContextTest, AnIndexWithoutItsMarkIsTheOutcomeWrongFormat)
{
    Write({{"HILL", "Hill", "a hill" + kSep + "\n"}});
    m_astrFiles[2].back() = '\x05';
    Save();
    MakeEngine();
    EXPECT_EQ(Search("hill"), LookupOutcome::WrongFormat);
    EXPECT_EQ(m_pTable->OpenFailure(), LookupOutcome::WrongFormat);
    EXPECT_FALSE(m_pTable->HasIndex());
    EXPECT_EQ(m_pList->GetCount(), 0);
    EXPECT_NE(m_heard.Damage().find("index: last byte 5, not the mark 4"), std::string::npos)
        << m_heard.Damage();
}

INSTANTIATE_TEST_SUITE_P(BothSources, EngineContextTest,
                         ::testing::Values(TableSource::Folder, TableSource::Images),
                         [](const ::testing::TestParamInfo<TableSource>& param)
                         { return param.param == TableSource::Folder ? "Folder" : "Images"; });

// A null path names no file: nothing is read from it, nothing opened or created.
TEST(HistoryFileTest, NullPathReadsNothing)
{
    CHistoryFile history(nullptr);
    EXPECT_FALSE(history.IsOpen());
    EXPECT_STREQ(history.GetPath(), "");
    history.Truncate();
    EXPECT_FALSE(history.IsOpen());
}
