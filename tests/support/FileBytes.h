// Tests' files: a file's bytes written whole and read back whole.
#pragma once

#include "base/Files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace testsupport
{
// Writes strBytes to the file, replacing it. A file that cannot be written whole
// fails the test, naming the file, and gives false (for callers that stop there).
inline bool WriteFile(const std::filesystem::path& path, const std::string& strBytes)
{
    std::FILE* pFile = OpenFile(path, "wb");
    if (pFile == nullptr)
    {
        ADD_FAILURE() << "cannot create " << PathToUtf8(path);
        return false;
    }
    const bool bWritten = std::fwrite(strBytes.data(), 1, strBytes.size(), pFile) == strBytes.size();
    // Closing flushes the buffer: a full disc shows here, not at the write.
    const bool bClosed = std::fclose(pFile) == 0;
    if (!bWritten || !bClosed)
        ADD_FAILURE() << "cannot write " << PathToUtf8(path);
    return bWritten && bClosed;
}

// Reads the whole file into strBytes; false when it cannot be read (then
// strBytes is empty). A missing file is no failure of the test: tests look for
// files that must not be there.
inline bool ReadFile(const std::filesystem::path& path, std::string& strBytes)
{
    std::string strReason;
    return ReadWholeFile(path, strBytes, strReason);
}

// The bytes of the file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::string strBytes;
    ReadFile(path, strBytes);
    return strBytes;
}
}  // namespace testsupport
