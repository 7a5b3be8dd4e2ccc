// Tests of ngdb --version: the plain version line, and with --verbose our license and
// the notices of the third-party components that this ngdb holds.
#include "tests/tools/NgdbTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One section of THIRD-PARTY-NOTICES.txt: its whole text and the programs its header names.
struct NoticeSection
{
    std::string m_strText;
    std::vector<std::string> m_vecComponents;
    std::vector<std::string> m_vecPrograms;
};

// Cuts the notices at each line of 80 '=' and reads only the header of each section, the lines
// above the first run of 80 '-'. Text before the first '=' line is skipped, and a file without
// such a line gives an empty list.
std::vector<NoticeSection> ReadSections(const std::string& strNotices)
{
    const std::string strBegin = std::string(80, '=') + "\n";
    std::vector<NoticeSection> vecSections;
    std::size_t nPos = strNotices.find(strBegin);
    while (nPos != std::string::npos)
    {
        // The newline in front makes sure the next rule starts a line, and nPos + 1 keeps the
        // search from starting at this section's own rule.
        const std::size_t nNext = strNotices.find("\n" + strBegin, nPos + 1);
        NoticeSection section;
        // The + 1 keeps the section's last newline, so the text can be matched whole against the
        // output. The last section runs to the end of the file.
        section.m_strText = strNotices.substr(nPos, nNext == std::string::npos ? nNext : nNext + 1 - nPos);
        const std::size_t nHeaderEnd = section.m_strText.find(std::string(80, '-'));
        // Starts behind the opening rule and stops at the dashes, so a license text further down
        // that has a "Programs: " line adds nothing.
        std::size_t nLine = strBegin.size();
        while (nLine < nHeaderEnd)
        {
            const std::size_t nEnd = section.m_strText.find('\n', nLine);
            const std::string strLine = section.m_strText.substr(nLine, nEnd - nLine);
            if (strLine.rfind("Component: ", 0) == 0)
                section.m_vecComponents.push_back(strLine.substr(11));
            if (strLine.rfind("Programs: ", 0) == 0)
            {
                // The added space ends the last name like the others: "a b" becomes "a b " and
                // gives "a" and "b".
                std::string strPrograms = strLine.substr(10) + " ";
                for (std::size_t nSpace = strPrograms.find(' '); nSpace != std::string::npos;
                     nSpace = strPrograms.find(' '))
                {
                    section.m_vecPrograms.push_back(strPrograms.substr(0, nSpace));
                    strPrograms.erase(0, nSpace + 1);
                }
            }
            nLine = nEnd + 1;
        }
        vecSections.push_back(section);
        // Steps over the newline that was matched, so that nPos is on a '=' again.
        nPos = nNext == std::string::npos ? nNext : nNext + 1;
    }
    return vecSections;
}

bool Contains(const std::string& strText, const std::string& strPart)
{
    return strText.find(strPart) != std::string::npos;
}
}  // namespace

TEST(NgdbVersion, PlainIsOneLine)
{
    const NgdbRun run = RunTool({"--version"});
    EXPECT_EQ(run.m_nStatus, 0);
    EXPECT_EQ(run.m_strOut, "ngdb " NG_VERSION_TEXT "\n");
    EXPECT_EQ(run.m_strErr, "");
}

TEST(NgdbVersion, VerboseHoldsOurLicenseAndEverySectionThatNamesThisProgram)
{
    const NgdbRun run = RunTool({"--version", "--verbose"});
    ASSERT_EQ(run.m_nStatus, 0);
    // rfind from position 0 can only match at the start, so the version line must come first.
    EXPECT_EQ(run.m_strOut.rfind("ngdb " NG_VERSION_TEXT "\n", 0), 0u);
    EXPECT_TRUE(Contains(run.m_strOut, ReadFile(NG_LICENSE_FILE)));

    const std::vector<NoticeSection> vecSections = ReadSections(ReadFile(NG_NOTICES_FILE));
    // Without this, a reader that found no sections would let the loop below pass with nothing
    // compared.
    ASSERT_GE(vecSections.size(), 2u);
    int nListed = 0;
    for (const NoticeSection& section : vecSections)
    {
        // Has to stop the test, since the first component's name is used below as
        // m_vecComponents[0].
        ASSERT_FALSE(section.m_vecComponents.empty()) << section.m_strText.substr(0, 200);
        bool bListed = false;
        for (const std::string& strProgram : section.m_vecPrograms)
            bListed = bListed || strProgram == NG_NGDB_PROGRAM;
        nListed += bListed ? 1 : 0;
        // A section of this program whole; another program's section not at all.
        EXPECT_EQ(Contains(run.m_strOut, section.m_strText), bListed) << section.m_vecComponents[0];
        // The whole-text check alone would miss another program's section printed in part; its
        // header line gives it away.
        EXPECT_EQ(Contains(run.m_strOut, "Component: " + section.m_vecComponents[0] + "\n"), bListed)
            << section.m_vecComponents[0];
    }
    // If no section named this program, output without notices would satisfy every comparison
    // above.
    EXPECT_GT(nListed, 0);
    // Every ngdb parses its options with CLI11 and writes JSON with nlohmann-json.
    for (const char* pszComponent : {"\n  CLI11 ", "\n  nlohmann-json "})
        EXPECT_TRUE(Contains(run.m_strOut, pszComponent)) << pszComponent;
}

TEST(NgdbVersion, RefusesAnyOtherOption)
{
    // A misspelt option, a repeated one and a command behind --version. Each must fail with status
    // 2, leave standard output empty and mention --verbose in the error text. Each case needs a
    // second argument, as vecArgs[1] labels the failures.
    const std::vector<std::vector<std::string>> vecCases = {
        {"--version", "--verbos"}, {"--version", "--verbose", "--verbose"}, {"--version", "lookup"}};
    for (const std::vector<std::string>& vecArgs : vecCases)
    {
        const NgdbRun run = RunTool(vecArgs);
        EXPECT_EQ(run.m_nStatus, 2) << vecArgs[1];
        EXPECT_EQ(run.m_strOut, "") << vecArgs[1];
        EXPECT_TRUE(Contains(run.m_strErr, "--verbose")) << vecArgs[1];
    }
}
