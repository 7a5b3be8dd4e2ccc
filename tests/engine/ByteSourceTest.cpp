// The buffered stream source against the image source over the same bytes: every
// read gives the same bytes, results and positions, whatever the buffer's size and
// wherever the reads cross its blocks.
#include "engine/ByteSource.h"
#include "tests/settings/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// 20,000 bytes with a line feed every so often, so that lines cross the 4096- and
// 8192-byte blocks.
std::string SampleBytes()
{
    std::string str;
    for (int i = 0; str.size() < 20000; ++i)
    {
        str += static_cast<char>('a' + i % 26);
        if (i % 997 == 996)
            str += '\n';
    }
    str.resize(20000);
    return str;
}

// One step of a walk over a source, and what it gave.
struct Step
{
    char m_chKind;  // 'a' ReadAt, 't' ReadThrough, 's' SeekTo, 'b' ReadByte, 'e' ReadTail
    int64_t m_nOffset;
    std::size_t m_nCount;
};

std::string Walk(CByteSource& source, const std::vector<Step>& vecSteps)
{
    std::string strLog;
    std::vector<unsigned char> vecOut(30000);
    for (const Step& step : vecSteps)
    {
        strLog += step.m_chKind;
        switch (step.m_chKind)
        {
            case 'a':
                strLog += source.ReadAt(step.m_nOffset, vecOut.data(), step.m_nCount) ? "+" : "-";
                if (strLog.back() == '+')
                    strLog.append(reinterpret_cast<const char*>(vecOut.data()), step.m_nCount);
                break;
            case 't':
            {
                const std::size_t n = source.ReadThrough('\n', vecOut.data(), step.m_nCount);
                strLog +=
                    std::to_string(n) + ":" + std::string(reinterpret_cast<const char*>(vecOut.data()), n);
                break;
            }
            case 's':
                strLog += source.SeekTo(step.m_nOffset) ? "+" : "-";
                break;
            case 'b':
                strLog += std::to_string(source.ReadByte());
                break;
            case 'e':
            {
                int64_t nLength = -1;
                strLog += source.ReadTail(vecOut.data(), step.m_nCount, nLength) ? "+" : "-";
                strLog += std::to_string(nLength);
                break;
            }
        }
        strLog += '|';
    }
    return strLog;
}
}  // namespace

TEST(ByteSourceTest, AStreamReadsAsTheImageOfItsFileAtEveryBufferSize)
{
    const std::string strBytes = SampleBytes();
    CTempDir dir;
    WriteFile(dir.File("bytes"), strBytes);
    const int64_t nEnd = static_cast<int64_t>(strBytes.size());
    const std::vector<Step> vecSteps = {
        {'a', 0, 8},                             // the start
        {'e', 0, 1},           {'e', 0, 4},      // the tail, which leaves the position at the end
        {'b', 0, 0},                             // nothing behind the end
        {'a', 4090, 12},       {'a', 8180, 30},  // across a 4096 and an 8192 block
        {'a', 100, 20000},                       // more than the file holds from there
        {'a', 1000, 17000},                      // many blocks in one read
        {'a', nEnd - 3, 3},    {'a', nEnd, 1},  {'a', nEnd + 5000, 1},
        {'s', 4095, 0},        {'b', 0, 0},     {'b', 0, 0},     // bytes on across a block's end
        {'s', 3980, 0},        {'t', 0, 5000},  {'t', 0, 5000},  // lines across blocks
        {'s', 3000, 0},        {'t', 0, 10},                     // a line cut at the bound
        {'s', nEnd - 5, 0},    {'t', 0, 100},   {'b', 0, 0},     // a read cut by the end
        {'s', nEnd, 0},        {'b', 0, 0},                      // the end itself can be reached
        {'s', nEnd + 9000, 0}, {'b', 0, 0},     {'t', 0, 10},    // nothing behind it
        {'s', -1, 0},          {'a', -1, 1},    {'s', 12, 0},
        {'b', 0, 0},           {'a', 7, 3},     {'b', 0, 0},  // the position follows each read
    };
    CImageSource image;
    image.Open(reinterpret_cast<const unsigned char*>(strBytes.data()), strBytes.size());
    const std::string strExpected = Walk(image, vecSteps);
    for (const std::size_t nBuffer :
         {std::size_t{0}, std::size_t{1}, std::size_t{4096}, CStreamSource::kMaxBufferSize})
    {
        CStreamSource stream;
        ASSERT_TRUE(stream.Open(dir.File("bytes").c_str(), nBuffer));
        EXPECT_EQ(Walk(stream, vecSteps), strExpected) << "buffer " << nBuffer;
        EXPECT_FALSE(stream.HadReadError());
    }
}

TEST(ByteSourceTest, AFolderInTheFilesPlaceIsAReadErrorNotAnEnd)
{
    CTempDir dir;
    std::filesystem::create_directories(dir.Path() / "folder");
    for (const std::size_t nBuffer : {std::size_t{0}, CStreamSource::kMaxBufferSize})
    {
        CStreamSource stream;
        if (!stream.Open(dir.File("folder").c_str(), nBuffer))
            continue;  // the system refuses to open a folder as a file: nothing to read either
        unsigned char abOut[4];
        int64_t nLength = -1;
        EXPECT_FALSE(stream.ReadAt(0, abOut, 1) && stream.ReadTail(abOut, 1, nLength));
        EXPECT_TRUE(stream.HadReadError()) << "buffer " << nBuffer;
        EXPECT_EQ(stream.ReadByte(), EOF);
    }
}
