// Tests of whole help files: compiled and read back, topics across blocks, the help file the build made, damage sweeps.
#include "tests/support/DamageSweep.h"
#include "tests/support/FileBytes.h"
#include "tools/helpc/HelpCompiler.h"
#include "tools/helpc/HelpFileSystem.h"
#include "tools/helpc/HelpReader.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Compiles help sources in memory, reads the bytes back and checks the decoded tables against what
// the source said. Compile and Read chain the parser, the compiler and the reader; TitleOfMapped
// and ExpectJumpsResolve then follow the tables to their topics. Offsets tie it together: map
// entries, contexts, keywords and the system record's contents entry each name a topic by its
// m_nOffset. Two tests work on the file at NG_HELP_FILE, which must have been built before they
// run.
const char kSmallSource[] = "@title Small Help\n"
                            "@copyright Small print\n"
                            "= contents: The Contents\n"
                            "@map 21\n"
                            "@keywords contents; start\n"
                            "Read [the second page](second) or **bold** text.\n"
                            "- a bullet\n"
                            "= second: The Second Page\n"
                            "@map 5\n"
                            "@keywords start\n"
                            "## Part\n"
                            "Back to [the start](contents).\n";

// Uses EXPECT because ASSERT can leave only a function that returns void. After a failed parse the
// test is marked as failed, yet the compiler still runs on whatever the project holds.
ByteVector Compile(const std::string& strSource)
{
    HelpProject project;
    std::string strError;
    EXPECT_TRUE(ParseHelpSource(strSource, project, strError)) << strError;
    ByteVector bytes;
    EXPECT_TRUE(CompileHelp(project, bytes, strError)) << strError;
    return bytes;
}

// Callers may pass a temporary, as SmallProjectReadsBack does, so the returned contents must stay
// usable after the bytes are gone.
HelpFileContents Read(const ByteVector& bytes)
{
    HelpFileContents contents;
    std::string strError;
    EXPECT_TRUE(ReadHelpFile(SpanOf(bytes), contents, strError)) << strError;
    return contents;
}

// Goes from number to offset to topic, taking the first map entry with that number. The two
// bracketed answers tell a failed comparison which step broke: no entry for the number, or an
// entry whose offset finds no topic.
std::string TitleOfMapped(const HelpFileContents& contents, int32_t nNumber)
{
    for (const HelpContextEntry& entry : contents.m_vecMap)
    {
        if (entry.m_nKey == nNumber)
        {
            const DecodedTopic* pTopic = TopicAtOffset(contents, entry.m_nOffset);
            return pTopic == nullptr ? "(no topic)" : pTopic->m_strTitle;
        }
    }
    return "(not mapped)";
}

// Every jump names a context that |CONTEXT holds, and it leads to a topic's start.
void ExpectJumpsResolve(const HelpFileContents& contents)
{
    // Holds the exact offsets of the topics, so a context that points into the middle of a topic
    // fails the check below.
    std::set<int32_t> setTopicOffsets;
    for (const DecodedTopic& topic : contents.m_vecTopics)
    {
        setTopicOffsets.insert(topic.m_nOffset);
    }
    for (const DecodedTopic& topic : contents.m_vecTopics)
    {
        for (int32_t nHash : topic.m_vecJumps)
        {
            bool bFound = false;
            for (const HelpContextEntry& entry : contents.m_vecContexts)
            {
                if (entry.m_nKey == nHash)
                {
                    bFound = true;
                    // The loop does not stop at the first match: if a hash were listed twice, both
                    // entries would have to lead to a topic.
                    EXPECT_EQ(setTopicOffsets.count(entry.m_nOffset), 1u) << topic.m_strTitle;
                }
            }
            EXPECT_TRUE(bFound) << "a jump from \"" << topic.m_strTitle << "\" to hash " << nHash;
        }
    }
}

TEST(HelpFileTest, SmallProjectReadsBack)
{
    const HelpFileContents contents = Read(Compile(kSmallSource));
    // The comparison covers order as well as names, so an internal file added, dropped or moved
    // out of this sorted order fails here.
    EXPECT_EQ(contents.m_vecFileNames, (std::vector<std::string>{"|CONTEXT", "|CTXOMAP", "|FONT", "|KWBTREE",
                                                                 "|KWDATA", "|KWMAP", "|SYSTEM", "|TOPIC"}));
    EXPECT_EQ(contents.m_system.m_strTitle, "Small Help");
    EXPECT_EQ(contents.m_system.m_strCopyright, "Small print");
    EXPECT_EQ(TitleOfMapped(contents, 21), "The Contents");
    EXPECT_EQ(TitleOfMapped(contents, 5), "The Second Page");
    EXPECT_EQ(TitleOfMapped(contents, 22), "(not mapped)");
    ASSERT_NE(TopicAtOffset(contents, contents.m_system.m_nContentsOffset), nullptr);
    EXPECT_EQ(TopicAtOffset(contents, contents.m_system.m_nContentsOffset)->m_strTitle, "The Contents");

    ASSERT_EQ(contents.m_vecTopics.size(), 2u);
    // Builds the jump mark the decoded text should hold. The cast gives %X the unsigned value it
    // needs, and the padding keeps eight digits: a hash of 0x2A would give "[#0000002A".
    const std::string strSecondHash = "[#" + []
    {
        char sz[16];
        std::snprintf(sz, sizeof sz, "%08X", static_cast<uint32_t>(HashContextId("second")));
        return std::string(sz);
    }();
    // The decoded text begins with the topic's title. The asterisks of the bold text are gone, and
    // the "- " of the source has become byte 0x95, the bullet of Windows code page 1252.
    EXPECT_EQ(contents.m_vecTopics[0].m_strText,
              "The Contents\nRead " + strSecondHash + ":the second page] or bold text.\n\x95 a bullet\n");
    EXPECT_EQ(contents.m_vecTopics[1].m_strTitle, "The Second Page");
    EXPECT_EQ(contents.m_vecContexts.size(), 2u);
    ExpectJumpsResolve(contents);

    // Checked first because at() throws when the keyword is absent. Both topics list "start",
    // hence two offsets; only the first lists "contents".
    ASSERT_EQ(contents.m_keywords.count("start"), 1u);
    EXPECT_EQ(contents.m_keywords.at("start").size(), 2u);
    EXPECT_EQ(contents.m_keywords.at("contents"), std::vector<int32_t>{contents.m_vecTopics[0].m_nOffset});
}

TEST(HelpFileTest, TopicsAcrossManyBlocksKeepTheirOffsets)
{
    // Forty topics of about 600 characters: the link stream runs over several
    // 4096-byte blocks, and links run on from one block into the next.
    std::string strSource = "@title Big\n";
    for (int i = 0; i < 40; ++i)
    {
        strSource += "= t" + std::to_string(i) + ": Topic " + std::to_string(i) + "\n@map " +
                     std::to_string(1000 + i) + "\n@keywords k" + std::to_string(i) + "\n";
        for (int k = 0; k < 12; ++k)
        {
            // The remainder closes the ring: topic 0 jumps to t1, and topic 39 to t0. So there are
            // jumps forward to topics not yet written and one back to the beginning.
            strSource += "Sentence " + std::to_string(k) + " of topic " + std::to_string(i) +
                         " with some words, [to the next](t" + std::to_string((i + 1) % 40) + ").\n";
        }
        strSource += "\n";
    }
    const ByteVector bytes = Compile(strSource);
    const HelpFileContents contents = Read(bytes);
    ASSERT_EQ(contents.m_vecTopics.size(), 40u);
    std::set<int32_t> setBlocks;
    for (int i = 0; i < 40; ++i)
    {
        const DecodedTopic& topic = contents.m_vecTopics[static_cast<std::size_t>(i)];
        EXPECT_EQ(topic.m_strTitle, "Topic " + std::to_string(i));
        EXPECT_EQ(TitleOfMapped(contents, 1000 + i), topic.m_strTitle);
        EXPECT_EQ(contents.m_keywords.at("k" + std::to_string(i)), std::vector<int32_t>{topic.m_nOffset});
        // The quotient groups topics by block: offsets 0x8010 and 0xFFFF both give 1, while
        // 0x10000 gives 2.
        setBlocks.insert(topic.m_nOffset / 0x8000);
        if (i > 0)
        {
            EXPECT_GT(topic.m_nOffset, contents.m_vecTopics[static_cast<std::size_t>(i) - 1].m_nOffset);
        }
    }
    // Guards the test itself: with shorter topics everything might fit in a few blocks, and the
    // checks above would pass without testing the crossings.
    EXPECT_GT(setBlocks.size(), 5u);
    ExpectJumpsResolve(contents);
}

// The help file that the build made from docs/help/lin7m.txt: what the viewer's
// Help button asks for is there.
TEST(HelpFileTest, TheBuiltHelpFileOpensTheContentsAtContextNumber21)
{
    const std::string strBytes = testsupport::ReadFile(NG_HELP_FILE);
    ASSERT_FALSE(strBytes.empty()) << NG_HELP_FILE;
    const ByteVector bytes(strBytes.begin(), strBytes.end());
    const HelpFileContents contents = Read(bytes);
    EXPECT_EQ(contents.m_system.m_strTitle, "Names Glossary Help");
    // Must stop the test when it fails, since front() on an empty vector is undefined.
    ASSERT_GE(contents.m_vecTopics.size(), 5u);
    const DecodedTopic& first = contents.m_vecTopics.front();
    EXPECT_EQ(first.m_strTitle, "Names Glossary Help");
    EXPECT_EQ(TitleOfMapped(contents, 21), first.m_strTitle);
    // Compares addresses, not titles: the contents offset must find this very element of
    // m_vecTopics.
    EXPECT_EQ(TopicAtOffset(contents, contents.m_system.m_nContentsOffset), &first);
    ExpectJumpsResolve(contents);

    // The contents page leads to every other page, and every page has index keywords.
    std::set<int32_t> setFromContents(first.m_vecJumps.begin(), first.m_vecJumps.end());
    // Turns the keyword table round: from keyword to offsets into the set of offsets that have
    // some keyword.
    std::set<int32_t> setWithKeywords;
    for (const auto& entry : contents.m_keywords)
    {
        setWithKeywords.insert(entry.second.begin(), entry.second.end());
    }
    for (const DecodedTopic& topic : contents.m_vecTopics)
    {
        EXPECT_EQ(setWithKeywords.count(topic.m_nOffset), 1u) << topic.m_strTitle << " has no keyword";
        if (&topic == &first)
        {
            continue;
        }
        bool bLinked = false;
        for (const HelpContextEntry& entry : contents.m_vecContexts)
        {
            // Jumps hold context hashes, not offsets, so the link is looked up through the context
            // table. Several contexts may share a topic's offset, and a jump to one of them is
            // enough.
            bLinked =
                bLinked || (entry.m_nOffset == topic.m_nOffset && setFromContents.count(entry.m_nKey) != 0);
        }
        EXPECT_TRUE(bLinked) << "the contents page has no jump to \"" << topic.m_strTitle << "\"";
    }
}

TEST(HelpFileTest, TheBuiltHelpFileIsTheSourceCompiledAgain)
{
    // The build's file is current and the compiler is repeatable (no date, no
    // uninitialised bytes): compiling the source again gives the same bytes.
    const std::string strBytes = testsupport::ReadFile(NG_HELP_FILE);
    const ByteVector again = Compile(testsupport::ReadFile(NG_HELP_SOURCE));
    // EXPECT_TRUE on the comparison, unlike EXPECT_EQ, does not print the bytes of both files when
    // they differ.
    EXPECT_TRUE(ByteVector(strBytes.begin(), strBytes.end()) == again);
}

// Truncated at every length and with bytes changed at every offset, the reader
// answers true or false and never reads outside the file (the sanitizer build runs
// this too).
TEST(HelpFileTest, DamagedFilesAreReadWithinTheirBounds)
{
    const ByteVector good = Compile(kSmallSource);
    // Shared by all the reads of the sweep, so each damaged file is read into an object that
    // earlier reads may have filled.
    HelpFileContents contents;
    std::string strError;
    std::size_t nCuts = 0;
    std::size_t nCutsRefused = 0;
    testsupport::DamagePlan plan;
    // The length is given because a plain "\0" literal would make an empty string, and so no
    // extension.
    plan.m_vecExtensions = {std::string(1, '\0'), std::string(64, '\xFF')};
    testsupport::SweepDamage(std::string(good.begin(), good.end()), plan,
                             [&](const testsupport::Damage& damage)
                             {
                                 // A new vector for each damage holds just the damaged bytes, so a
                                 // read past the end leaves the allocation, where a sanitizer can
                                 // see it.
                                 const ByteVector bad(damage.m_strBytes.begin(), damage.m_strBytes.end());
                                 const bool bRead = ReadHelpFile(SpanOf(bad), contents, strError);
                                 // Only cuts have a known answer. A changed or added byte may
                                 // leave a readable file, so for those the result is not checked.
                                 if (damage.m_kind == testsupport::Damage::Kind::Cut)
                                 {
                                     ++nCuts;
                                     nCutsRefused += bRead ? 0 : 1;
                                 }
                             });
    // The directory is at the end and the header gives the file's size: every
    // shorter file is refused.
    EXPECT_EQ(nCuts, good.size());
    EXPECT_EQ(nCutsRefused, good.size());
}
}  // namespace
