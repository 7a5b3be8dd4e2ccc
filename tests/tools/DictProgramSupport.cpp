// Quote, Shell and SampleRecords for the tests with the dictionary programs.
#include "tests/tools/DictProgramSupport.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

// Runs shell commands and reads a glossary source for tests. Shell passes its command through
// Quote, so popen's shell hands it on unchanged to the inner sh that timeout starts. SampleRecords
// and SampleVariants each read the source afresh and divide its lines by the TAB.
std::string Quote(const std::string& strText)
{
    std::string strOut = "'";
    for (char c : strText)
        strOut += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return strOut + "'";
}

ShellRun Shell(const std::string& strCommand, int nSeconds)
{
    ShellRun run{-1, ""};
    // The redirection stands outside the quoted command, so timeout's own messages are captured
    // too.
    const std::string strLine =
        "timeout " + std::to_string(nSeconds) + " sh -c " + Quote(strCommand) + " 2>&1";
    std::FILE* pPipe = popen(strLine.c_str(), "r");
    if (pPipe == nullptr)
        return run;
    char abBuffer[65536];
    std::size_t nGot = 0;
    while ((nGot = std::fread(abBuffer, 1, sizeof(abBuffer), pPipe)) > 0)
        run.m_strOut.append(abBuffer, nGot);
    const int nWait = pclose(pPipe);
    // A command that runs out of time normally gives 124, timeout's own exit status, not -1.
    run.m_nStatus = WIFEXITED(nWait) ? WEXITSTATUS(nWait) : -1;
    return run;
}

std::vector<std::vector<std::string>> SampleRecords(const char* pszSource)
{
    std::vector<std::vector<std::string>> vecRecords;
    std::ifstream in(pszSource);
    std::string strLine;
    while (std::getline(in, strLine))
    {
        if (strLine.empty() || strLine[0] == '#' || strLine.find('\t') == std::string::npos)
            continue;  // a variant line has no TAB (SampleVariants)
        std::vector<std::string> vecColumns;
        std::stringstream columns(strLine);
        std::string strColumn;
        // An empty column between two TABs is kept, but one after a final TAB is not:
        // "A<TAB>b<TAB>" gives two columns.
        while (std::getline(columns, strColumn, '\t'))
            vecColumns.push_back(strColumn);
        vecRecords.push_back(vecColumns);
    }
    return vecRecords;
}

std::vector<std::pair<std::string, std::string>> SampleVariants(const char* pszSource)
{
    std::vector<std::pair<std::string, std::string>> vecVariants;
    std::ifstream in(pszSource);
    std::string strLine;
    const std::string strSee = ": see ";
    while (std::getline(in, strLine))
    {
        const std::size_t nSee = strLine.find(strSee);
        if (strLine.empty() || strLine[0] == '#' || strLine.find('\t') != std::string::npos ||
            nSee == std::string::npos)
            continue;
        const std::string strName = strLine.substr(nSee + strSee.size());
        std::stringstream variants(strLine.substr(0, nSee));
        std::string strVariant;
        while (std::getline(variants, strVariant, ','))
        {
            // Drops the blanks after a comma: "A, B: see C" gives (A, C) and (B, C). For a
            // blank-only piece the search returns npos, which erases it all, and an empty variant
            // is still added.
            strVariant.erase(0, strVariant.find_first_not_of(' '));
            vecVariants.emplace_back(strVariant, strName);
        }
    }
    return vecVariants;
}
