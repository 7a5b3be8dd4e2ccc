// Tests of the whole-file read into a large buffer (every byte and the size, on the heap and mapped, and
// the reasons of a file that cannot be read) and of a folder setting's final separator.
#include "base/Files.h"
#include "base/LargeBuffer.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
// Bytes that change along the file, zero bytes among them, so that a block read
// to the wrong place shows.
std::string Pattern(std::size_t nSize)
{
    std::string strBytes(nSize, '\0');
    for (std::size_t i = 0; i < nSize; ++i)
        strBytes[i] = static_cast<char>((i * 7 + (i >> 12)) & 0xFF);
    return strBytes;
}
}  // namespace

TEST(ReadFileIntoLargeBuffer, ReadsEveryByteOfFilesOnTheHeapAndMapped)
{
    // Either side of the size from which POSIX maps the buffer (4 MiB), and a
    // mapping that is no whole number of its 2 MiB pages.
    const std::size_t anSizes[] = {
        0, 1, 4099, (std::size_t{4} << 20) - 1, std::size_t{4} << 20, (std::size_t{6} << 20) + 5};
    testsupport::CTempDir folder;
    CLargeBuffer buffer;
    for (const std::size_t nFileSize : anSizes)
    {
        const std::filesystem::path path = folder.Path() / ("file-" + std::to_string(nFileSize));
        const std::string strBytes = Pattern(nFileSize);
        testsupport::WriteFile(path, strBytes);
        std::size_t nSize = 12345;
        std::string strReason;
        ASSERT_TRUE(ReadFileIntoLargeBuffer(path, buffer, nSize, strReason))
            << nFileSize << ": " << strReason;
        ASSERT_EQ(nSize, nFileSize);
        ASSERT_GE(buffer.Capacity(), nFileSize);
        EXPECT_EQ(std::memcmp(buffer.Data(), strBytes.data(), nFileSize), 0) << nFileSize;
    }
}

TEST(LargeBuffer, GrowingKeepsTheBytesHeldFromTheHeapToMappingsAndBetweenThem)
{
    // From the heap to the heap, from the heap to a mapping, and mapping to mapping.
    const std::size_t anSizes[] = {100, 5000, (std::size_t{5} << 20) + 3, (std::size_t{13} << 20) + 7};
    CLargeBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(10));
    std::memcpy(buffer.Data(), Pattern(10).data(), 10);
    std::size_t nHeld = 10;
    for (const std::size_t nCapacity : anSizes)
    {
        ASSERT_TRUE(buffer.Grow(nCapacity, nHeld)) << nCapacity;
        ASSERT_GE(buffer.Capacity(), nCapacity);
        const std::string strBytes = Pattern(nHeld);
        EXPECT_EQ(std::memcmp(buffer.Data(), strBytes.data(), nHeld), 0) << nCapacity;
        // The whole new capacity is there to write: the next round keeps it all.
        const std::string strNext = Pattern(nCapacity);
        std::memcpy(buffer.Data(), strNext.data(), nCapacity);
        nHeld = nCapacity;
    }
}

TEST(ReadFileIntoLargeBuffer, GivesTheReasonAndNoSizeWhenTheFileCannotBeRead)
{
    testsupport::CTempDir folder;
    std::filesystem::create_directory(folder.Path() / "folder");
    const struct
    {
        const char* m_pszName;
        const char* m_pszReason;
    } aCases[] = {
        {"missing", "no such file"},
        {"folder", "not a regular file"},
    };
    const std::filesystem::path pathGood = folder.Path() / "good";
    testsupport::WriteFile(pathGood, Pattern(100));
    for (const auto& test : aCases)
    {
        // A buffer that held a file before: the failure leaves no size of it behind.
        CLargeBuffer buffer;
        std::size_t nSize = 0;
        std::string strReason;
        ASSERT_TRUE(ReadFileIntoLargeBuffer(pathGood, buffer, nSize, strReason)) << strReason;
        EXPECT_FALSE(ReadFileIntoLargeBuffer(folder.Path() / test.m_pszName, buffer, nSize, strReason));
        EXPECT_EQ(strReason, test.m_pszReason);
        EXPECT_EQ(nSize, 0u) << test.m_pszName;
    }
}

// A folder that already ends in either separator keeps it (a setting written on
// Windows may end in '/', one on POSIX in '\\'); any other gets the one asked for.
TEST(WithFinalSeparator, AddsTheSeparatorOnlyWhereTheFolderHasNone)
{
    const struct
    {
        const char* m_pszFolder;
        char m_cSeparator;
        const char* m_pszSetting;
    } aCases[] = {
        {"db", '/', "db/"},    {"db", '\\', "db\\"}, {"db/", '\\', "db/"},
        {"db\\", '/', "db\\"}, {"", '/', "/"},       {"a/b", '\\', "a/b\\"},
    };
    for (const auto& test : aCases)
        EXPECT_EQ(WithFinalSeparator(test.m_pszFolder, test.m_cSeparator), test.m_pszSetting)
            << test.m_pszFolder;
    EXPECT_EQ(WithFinalSeparator("db"), std::string("db") + PathSeparator());
}
