// Fuzzing support: the RAM folder, splitting, exact copies, quiet message boxes and the install paths of a run.
#include "fuzz/support/FuzzSupport.h"

#include "base/Files.h"
#include "engine/ViewerContext.h"
#include "settings/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace fuzzsupport
{
namespace
{
void RemoveFolderAtExit()
{
    std::error_code error;
    std::filesystem::remove_all(FuzzFolder(), error);
}
}  // namespace

void Fail(const char* pszFile, int nLine, const char* pszCondition)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", pszFile, nLine, pszCondition);
    std::fflush(stderr);
    std::abort();
}

std::vector<Part> SplitParts(const uint8_t* pData, std::size_t nSize, std::size_t nMaxParts)
{
    std::vector<Part> vecParts;
    std::size_t nBegin = 0;
    // Stops one part short of the limit because the push after the loop adds the last one:
    // nMaxParts 3 allows two cuts, and 0 still gives one part.
    while (vecParts.size() + 1 < nMaxParts)
    {
        std::size_t nAt = nBegin;
        bool bFound = false;
        // The sum stays on the left because nSize - 4 would wrap for inputs under 4 bytes.
        for (; nAt + sizeof(kPartSeparator) <= nSize; ++nAt)
        {
            if (std::memcmp(pData + nAt, kPartSeparator, sizeof(kPartSeparator)) == 0)
            {
                bFound = true;
                break;
            }
        }
        if (!bFound)
            break;
        vecParts.push_back(Part{pData + nBegin, nAt - nBegin});
        // For the 7 bytes A, B, separator, C, nAt is 2, the first part has 2 bytes and the rest
        // begins at 6. A separator at the very end leaves an empty last part.
        nBegin = nAt + sizeof(kPartSeparator);
    }
    vecParts.push_back(Part{pData + nBegin, nSize - nBegin});
    return vecParts;
}

CExactBytes::CExactBytes(const unsigned char* pData, std::size_t nSize)
    : m_pBytes(new unsigned char[nSize]), m_nSize(nSize)
{
    // new[0] gives a pointer with no readable byte behind it: the sanitizer reports
    // any read through it, as for a read beyond a longer copy.
    if (nSize > 0)
        std::memcpy(m_pBytes.get(), pData, nSize);
}

const std::string& FuzzFolder()
{
    static const std::string s_strFolder = []
    {
        std::string strBase = "/dev/shm";
        std::error_code error;
        if (!std::filesystem::is_directory(strBase, error))
        {
            const char* pszTemp = std::getenv("TMPDIR");
            // An empty TMPDIR counts as unset; otherwise the folder would land in the root
            // directory.
            strBase = pszTemp != nullptr && pszTemp[0] != '\0' ? pszTemp : "/tmp";
        }
        const std::string strFolder =
            strBase + "/ng-fuzz-" + std::to_string(static_cast<long>(getpid())) + "/";
        // Process ids are reused, so an aborted run may have left files under this name.
        std::filesystem::remove_all(strFolder, error);
        std::filesystem::create_directories(strFolder, error);
        return strFolder;
    }();
    // Registered after s_strFolder is built, so the handler runs before the string is destroyed
    // and its call to FuzzFolder still finds it.
    static const bool s_bRegistered = [] { return std::atexit(RemoveFolderAtExit) == 0; }();
    (void)s_bRegistered;
    return s_strFolder;
}

std::string FuzzPath(const std::string& strName)
{
    return FuzzFolder() + strName;
}

void WriteFuzzFile(const std::string& strPath, const unsigned char* pData, std::size_t nSize)
{
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    FUZZ_CHECK(pFile != nullptr);
    FUZZ_CHECK(nSize == 0 || std::fwrite(pData, 1, nSize, pFile) == nSize);
    // Buffered bytes may fail to be written only at close, so its result counts too.
    FUZZ_CHECK(std::fclose(pFile) == 0);
}

void WriteFuzzFile(const std::string& strPath, const std::string& strBytes)
{
    WriteFuzzFile(strPath, reinterpret_cast<const unsigned char*>(strBytes.data()), strBytes.size());
}

std::string ReadFuzzFile(const std::string& strPath, bool* pExists)
{
    std::string strBytes;
    std::string strReason;
    const bool bRead = ReadWholeFile(strPath, strBytes, strReason);
    if (pExists != nullptr)
        *pExists = bRead;
    return strBytes;
}

void RemoveFuzzFile(const std::string& strPath)
{
    std::remove(strPath.c_str());
}

CFuzzInstall::CFuzzInstall() : m_paths{}, m_context(CEngineContext::ForFolder(nullptr))
{
    // The settings hold directories with a final backslash; the native platform
    // seam turns it into '/' when a file is opened.
    std::string strFolder = FuzzFolder();
    strFolder.back() = '\\';
    m_paths.LinDir = new char[strFolder.size() + 1];
    std::memcpy(m_paths.LinDir, strFolder.c_str(), strFolder.size() + 1);
    std::snprintf(m_paths.CDPath, sizeof(m_paths.CDPath), "%s", strFolder.c_str());
    std::snprintf(m_paths.NGPath, sizeof(m_paths.NGPath), "%s", strFolder.c_str());
    // Nobody to ask for the disc: a missing one gives the lookup up.
    m_context = MakeViewerContext(m_paths, DiscPrompt{nullptr, nullptr});
}

CFuzzInstall::~CFuzzInstall()
{
    ReleaseInstallPaths(m_paths);
}
}  // namespace fuzzsupport
