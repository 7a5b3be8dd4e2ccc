// base: the portable half of file access: paths, sizes and whole-file reads.
#include "base/Files.h"

#include "base/LargeBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>
#include <system_error>

namespace
{
// The most that ReadFileInto asks of one fread; larger files take several rounds.
constexpr std::size_t kReadBlockSize = std::size_t{16} << 20;
}

std::filesystem::path PathFromUtf8(const std::string& strPath)
{
    return std::filesystem::u8path(strPath);
}

std::string PathToUtf8(const std::filesystem::path& path)
{
    return path.u8string();
}

std::string WithFinalSeparator(const std::string& strFolder, char cSeparator)
{
    // Either slash counts as a final separator, whatever cSeparator is. The empty test must come
    // first, as back() needs at least one character.
    if (!strFolder.empty() && (strFolder.back() == '/' || strFolder.back() == '\\'))
        return strFolder;
    return strFolder + cSeparator;
}

bool GetFileSize(const std::filesystem::path& path, std::uintmax_t& nSize, std::string& strReason)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
    {
        // This second query only chooses the wording; if it fails as well, the reason is "no such
        // file".
        strReason = std::filesystem::exists(path, error) ? "not a regular file" : "no such file";
        return false;
    }
    nSize = std::filesystem::file_size(path, error);
    if (error)
    {
        strReason = error.message();
        return false;
    }
    // The limit lets the readers below cast the size to size_t without losing bits.
    if (nSize > static_cast<std::uintmax_t>(std::numeric_limits<std::ptrdiff_t>::max()))
    {
        strReason = "too large for this program (" + std::to_string(nSize) + " bytes)";
        return false;
    }
    return true;
}

// nSize is the size measured earlier, so bytes added to the file since then are not read. The file
// is opened even when nSize is 0, so one that cannot be opened still fails.
bool ReadFileInto(const std::filesystem::path& path, unsigned char* pBuffer, std::size_t nSize,
                  std::string& strReason)
{
    std::FILE* pFile = OpenFile(path, "rb");
    if (pFile == nullptr)
    {
        strReason = std::strerror(errno);
        return false;
    }
    std::size_t nRead = 0;
    while (nRead < nSize)
    {
        const std::size_t nWant = std::min(kReadBlockSize, nSize - nRead);
        const std::size_t nGot = std::fread(pBuffer + nRead, 1, nWant, pFile);
        nRead += nGot;
        // A short count means the end of the file or an error, and asking again would not help.
        if (nGot < nWant)
            break;
    }
    // The stream's error state has to be taken before fclose, after which pFile may no longer be
    // used.
    const bool bFailed = std::ferror(pFile) != 0;
    std::fclose(pFile);
    if (bFailed || nRead < nSize)
    {
        strReason = bFailed ? "read error" : "the file became shorter while it was read";
        return false;
    }
    return true;
}

bool ReadFileIntoLargeBuffer(const std::filesystem::path& path, CLargeBuffer& buffer, std::size_t& nSize,
                             std::string& strReason)
{
    nSize = 0;
    // Cleared so that a failed Allocate leaves the reason empty, which is how callers recognise a
    // lack of memory.
    strReason.clear();
    std::uintmax_t nFileSize = 0;
    if (!GetFileSize(path, nFileSize, strReason))
        return false;
    if (!buffer.Allocate(static_cast<std::size_t>(nFileSize)))
        return false;  // the empty reason: no memory
    if (!ReadFileInto(path, buffer.Data(), static_cast<std::size_t>(nFileSize), strReason))
        return false;
    // Set only once all bytes are in, so nSize stays 0 on every failure.
    nSize = static_cast<std::size_t>(nFileSize);
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, ByteVector& vecData, std::size_t nSpare,
                   std::string& strReason)
{
    vecData.clear();
    std::uintmax_t nSize = 0;
    if (!GetFileSize(path, nSize, strReason))
        return false;
    // One allocation of the known size (and the spare), filled block by block.
    vecData.reserve(static_cast<std::size_t>(nSize) + nSpare);
    // Stays within the reserved capacity, so nothing is reallocated and nSpare bytes remain free
    // for appending.
    vecData.resize(static_cast<std::size_t>(nSize));
    if (!ReadFileInto(path, vecData.data(), vecData.size(), strReason))
    {
        vecData.clear();
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& strData, std::string& strReason)
{
    strData.clear();
    std::uintmax_t nSize = 0;
    if (!GetFileSize(path, nSize, strReason))
        return false;
    strData.resize(static_cast<std::size_t>(nSize));
    // An empty file succeeds on its size alone, without being opened.
    if (nSize > 0 &&
        !ReadFileInto(path, reinterpret_cast<unsigned char*>(&strData[0]), strData.size(), strReason))
    {
        strData.clear();
        return false;
    }
    return true;
}

bool IsFile(const std::filesystem::path& path)
{
    // With an error code the query does not throw; a path that cannot be examined counts as no
    // file.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}
