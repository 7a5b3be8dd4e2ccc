// The model record and text reads: every byte taken from the files in memory, bounds checked.
#include "fuzz/support/TableModel.h"

#include <cstring>

namespace fuzzsupport
{
namespace
{
// Predicts what the engine's record and text readers return, working on files held in memory. A
// record read yields a text offset, which a caller can pass on to the summary or line read over
// the text file. The functions share no state, and sizes or offsets that do not fit end in an
// empty or shortened result, not in a read outside the buffer. Integers are assembled byte by
// byte, so host byte order and alignment do not matter.
int32_t Int32At(const unsigned char* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
}  // namespace

ModelRecord ModelFetchRecord(const unsigned char* pCor, std::size_t nCorSize, int32_t nRecord)
{
    const ModelRecord empty{-1, std::string()};
    if (nCorSize < 4 || nRecord < 0)
        return empty;
    const int32_t nTextSize = Int32At(pCor + nCorSize - 4);
    if (nTextSize < 1 || nTextSize > 256)
        return empty;
    const uint64_t nStride = static_cast<uint64_t>(nTextSize) + 4;
    // 64 bits hold even the largest product, 2147483647 * 260. With text size 20 the stride is 24,
    // so record 2 starts at 48 and needs nCorSize - 4 to be at least 72.
    const uint64_t nAt = static_cast<uint64_t>(nRecord) * nStride;
    if (nAt + nStride > nCorSize - 4)
        return empty;
    const unsigned char* pText = pCor + nAt + 4;
    const std::size_t nSearch = nTextSize < 255 ? static_cast<std::size_t>(nTextSize) : 255;
    const void* pNul = std::memchr(pText, 0, nSearch);
    if (pNul == nullptr)
        return empty;
    return ModelRecord{
        Int32At(pCor + nAt),
        std::string(reinterpret_cast<const char*>(pText),
                    static_cast<std::size_t>(static_cast<const unsigned char*>(pNul) - pText))};
}

std::string ModelSummary(const unsigned char* pExt, std::size_t nExtSize, int32_t nOffset)
{
    std::string strOut;
    int nSeparators = 0;
    if (nOffset >= 0)
    {
        for (std::size_t r = static_cast<std::size_t>(nOffset); r < nExtSize; ++r)
        {
            const unsigned char nByte = pExt[r];
            strOut += static_cast<char>(nByte);
            if (nByte == 0xFF)
            {
                // A field ending in a space loses the space and the separator.
                if (strOut.size() >= 2 && strOut[strOut.size() - 2] == ' ')
                    strOut.resize(strOut.size() - 2);
                else
                {
                    strOut += ' ';
                    ++nSeparators;
                }
            }
            // Tested before the limits, so a line whose newline is the 30th output byte returns
            // whole, without dots.
            if (nByte == '\n')
                return strOut;
            if (nSeparators >= 3 || strOut.size() >= 30)
                break;
        }
    }
    return strOut + "...";
}

std::string ModelLine(const unsigned char* pExt, std::size_t nExtSize, int32_t nOffset, std::size_t nSize)
{
    std::string strOut;
    if (nOffset < 0)
        return strOut;
    // Adding 1 to the length leaves room for the NUL and makes nSize 0 or 1 give an empty string
    // without wrapping.
    for (std::size_t r = static_cast<std::size_t>(nOffset); r < nExtSize && strOut.size() + 1 < nSize; ++r)
    {
        strOut += static_cast<char>(pExt[r]);
        if (pExt[r] == '\n')
            break;
    }
    return strOut;
}
}  // namespace fuzzsupport
