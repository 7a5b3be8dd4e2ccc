// Test support for ngdb: captured in-process runs, databases built from text.
#include "tests/tools/NgdbTestSupport.h"

#include "base/Files.h"
#include "settings/Platform.h"
#include "tests/settings/TestSupport.h"
#include "tests/support/ViewerSession.h"
#include "tools/ngdb/commands/NgdbCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

// Runs the tool's entry point inside the test process, with temporary files in place of its three
// standard streams, and hands back the exit status and both outputs. Databases are built through
// that same run, so a build in a test takes the tool's own argument handling. The finished folder
// can then be questioned through a viewer session, compared byte for byte by its table files, or
// listed.
const char* const g_pszOldSource = "SMITH\tan old explanation of Smith.\n";
const char* const g_pszNewSource = "ADAMS\tson of Adam.\nBAKER\ta baker.\nSMITH\ta new explanation.\n";

namespace
{
// The tool has just written to pFile, so it is flushed and rewound before the first read: a C
// stream open for update needs that between writing and reading. Appending by count keeps NUL
// bytes.
std::string ReadCaptured(std::FILE* pFile)
{
    std::string strText;
    std::fflush(pFile);
    std::rewind(pFile);
    char abBuffer[4096];
    std::size_t nGot = 0;
    while ((nGot = std::fread(abBuffer, 1, sizeof(abBuffer), pFile)) > 0)
        strText.append(abBuffer, nGot);
    return strText;
}
}  // namespace

NgdbRun RunTool(const std::vector<std::string>& vecArgs, const std::string& strInput)
{
    CTempDir folder;
    // Binary mode keeps line ends as written on Windows too, and "w+" lets one stream be written
    // and then read.
    std::FILE* pIn = OpenFile(folder.Path() / "in", "w+b");
    std::FILE* pOut = OpenFile(folder.Path() / "out", "w+b");
    std::FILE* pErr = OpenFile(folder.Path() / "err", "w+b");
    // The status stays -1 if a stream cannot be opened, so a test that expects 0 fails.
    NgdbRun run{-1, "", ""};
    if (pIn == nullptr || pOut == nullptr || pErr == nullptr)
    {
        ADD_FAILURE() << "cannot create capture files";
        return run;
    }
    std::fwrite(strInput.data(), 1, strInput.size(), pIn);
    // Without this the tool would start reading behind the input just written.
    std::rewind(pIn);
    run.m_nStatus = RunNgdb(vecArgs, pIn, pOut, pErr);
    run.m_strOut = ReadCaptured(pOut);
    run.m_strErr = ReadCaptured(pErr);
    std::fclose(pIn);
    std::fclose(pOut);
    std::fclose(pErr);
    return run;
}

// A path as the command processor of this platform takes it.
std::string ForShell(const std::string& strPath)
{
#if defined(_WIN32)
    std::string strOut = strPath;
    // For example, /tmp/a b becomes "Z:\tmp\a b", quotes included; a path that starts with a drive
    // letter only has its slashes turned.
    if (!strOut.empty() && strOut[0] == '/')
        strOut = "Z:" + strOut;  // the Unix side of Wine's drive Z:
    for (char& ch : strOut)
    {
        if (ch == '/')
            ch = '\\';
    }
    return "\"" + strOut + "\"";
#else
    // Single quotes keep spaces and $ literal, so strPath must hold no single quote itself.
    return "'" + strPath + "'";
#endif
}

void BuildFromText(const CTempDir& folder, const std::string& strSource, const std::string& strFolder,
                   const std::vector<std::string>& vecExtra)
{
    const std::string strSourcePath = folder / "source.txt";
    WriteFile(PathFromUtf8(strSourcePath), strSource);
    std::vector<std::string> vecArgs = {"build", strSourcePath, "--out", strFolder};
    vecArgs.insert(vecArgs.end(), vecExtra.begin(), vecExtra.end());
    const NgdbRun run = RunTool(vecArgs);
    // A failed ASSERT leaves only this function, so a test that calls it directly runs on; from a
    // fixture's SetUp it also skips the test body.
    ASSERT_EQ(run.m_nStatus, 0) << run.m_strErr;
}

std::string WithSeparator(const std::filesystem::path& path)
{
    return WithFinalSeparator(PathToUtf8(path));
}

std::vector<std::string> ViewerAnswers(const std::string& strFolder, const std::vector<std::string>& vecNames)
{
    // Declared before the session, so it is destroyed after it.
    CTempDir scratch;
    const std::string strDatabase = WithSeparator(PathFromUtf8(strFolder));
    const testsupport::CTestInstallPaths paths(WithSeparator(scratch.Path()), strDatabase, strDatabase);
    std::vector<std::string> vecAnswers;
    testsupport::CViewerSession session(
        MakeViewerContext(paths.Paths(), DiscPrompt{nullptr, nullptr}));  // the disc is there
    // Answers keep the order of vecNames, one for each name, so they can be matched by index.
    for (const std::string& strName : vecNames)
        vecAnswers.push_back(session.Answer(strName));
    return vecAnswers;
}

std::vector<std::string> TableBytes(const std::string& strFolder)
{
    const std::filesystem::path path = PathFromUtf8(strFolder);
    return {ReadFile(path / "nmean.tre"), ReadFile(path / "nmean.cor"), ReadFile(path / "nmean.ext")};
}

std::vector<std::string> FolderEntries(const std::filesystem::path& path)
{
    std::vector<std::string> vecNames;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(path, error))
        vecNames.push_back(PathToUtf8(entry.path().filename()));
    // Directory iteration has no specified order; sorting makes lists comparable.
    std::sort(vecNames.begin(), vecNames.end());
    return vecNames;
}
