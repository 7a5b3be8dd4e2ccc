// Test support for ngdb: temporary folders, captured in-process runs, databases built from text.
#include "tests/tools/NgdbTestSupport.h"

#include "base/Files.h"
#include "settings/Platform.h"
#include "tools/ngdb/NgdbCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <system_error>

const char* const g_pszSmallSource =
    "# a small glossary\n"
    "SMITH\tan occupational name for a worker in metal.\tOld English\tEngland\n"
    "\n"
    "O'BRIEN\ta patronymic from Brian.\tIrish\n"
    "MÜLLER\tthe miller, Müller.\tGerman\tGermany\n"
    "MOORE\ta topographic name for one who lived by a moor.\tEnglish\n"
    "MOORE\tan Irish name, Ó Mórdha.\tIrish\n"
    "ABERCROMBYSTONES\ta name of exactly sixteen letters.\n"
    "FEATHERSTONEHAUGH\ta place name of seventeen letters.\tEnglish\n"
    "LI\ta short name.\n"
    "GARCÍA\tmaybe from a Basque word for young.\tSpanish\n"
    "BAKER\tan occupational name for a baker & bread maker.\n";

const char* const g_pszOldSource = "SMITH\tan old explanation of Smith.\n";
const char* const g_pszNewSource = "ADAMS\tson of Adam.\nBAKER\ta baker.\nSMITH\ta new explanation.\n";

namespace
{
std::atomic<int> g_nFolderCount{0};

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

CTempFolder::CTempFolder()
{
    std::error_code error;
    const std::filesystem::path pathBase = std::filesystem::temp_directory_path(error);
    const auto nTicks = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int nAttempt = 0; nAttempt < 1000; ++nAttempt)
    {
        const std::string strName =
            "ngdb-test-" + std::to_string(nTicks % 1000000007) + "-" + std::to_string(g_nFolderCount++);
        m_path = pathBase / strName;
        if (std::filesystem::create_directory(m_path, error) && !error)
            return;
    }
    ADD_FAILURE() << "cannot create a temporary folder";
}

CTempFolder::~CTempFolder()
{
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

std::string CTempFolder::operator/(const std::string& strName) const
{
    return PathToUtf8(m_path / PathFromUtf8(strName));
}

NgdbRun RunTool(const std::vector<std::string>& vecArgs, const std::string& strInput)
{
    CTempFolder folder;
    std::FILE* pIn = OpenFile(folder.Path() / "in", "w+b");
    std::FILE* pOut = OpenFile(folder.Path() / "out", "w+b");
    std::FILE* pErr = OpenFile(folder.Path() / "err", "w+b");
    NgdbRun run{-1, "", ""};
    if (pIn == nullptr || pOut == nullptr || pErr == nullptr)
    {
        ADD_FAILURE() << "cannot create capture files";
        return run;
    }
    std::fwrite(strInput.data(), 1, strInput.size(), pIn);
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
    if (!strOut.empty() && strOut[0] == '/')
        strOut = "Z:" + strOut;  // the Unix side of Wine's drive Z:
    for (char& ch : strOut)
    {
        if (ch == '/')
            ch = '\\';
    }
    return "\"" + strOut + "\"";
#else
    return "'" + strPath + "'";
#endif
}

void WriteBytes(const std::filesystem::path& path, const std::string& strBytes)
{
    std::FILE* pFile = OpenFile(path, "wb");
    ASSERT_NE(pFile, nullptr) << PathToUtf8(path);
    std::fwrite(strBytes.data(), 1, strBytes.size(), pFile);
    std::fclose(pFile);
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::vector<unsigned char> vecData;
    std::string strReason;
    if (!ReadWholeFile(path, vecData, 0, strReason))
        return std::string();
    return std::string(vecData.begin(), vecData.end());
}

void BuildFromText(const CTempFolder& folder, const std::string& strSource, const std::string& strFolder,
                   const std::vector<std::string>& vecExtra)
{
    const std::string strSourcePath = folder / "source.txt";
    WriteBytes(PathFromUtf8(strSourcePath), strSource);
    std::vector<std::string> vecArgs = {"build", strSourcePath, "--out", strFolder};
    vecArgs.insert(vecArgs.end(), vecExtra.begin(), vecExtra.end());
    const NgdbRun run = RunTool(vecArgs);
    ASSERT_EQ(run.m_nStatus, 0) << run.m_strErr;
}

std::string WithSeparator(const std::filesystem::path& path)
{
#if defined(_WIN32)
    return PathToUtf8(path) + "\\";
#else
    return PathToUtf8(path) + "/";
#endif
}

std::vector<std::string> TableBytes(const std::string& strFolder)
{
    const std::filesystem::path path = PathFromUtf8(strFolder);
    return {ReadBytes(path / "nmean.tre"), ReadBytes(path / "nmean.cor"), ReadBytes(path / "nmean.ext")};
}

std::vector<std::string> FolderEntries(const std::filesystem::path& path)
{
    std::vector<std::string> vecNames;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path, error))
        vecNames.push_back(PathToUtf8(entry.path().filename()));
    std::sort(vecNames.begin(), vecNames.end());
    return vecNames;
}
