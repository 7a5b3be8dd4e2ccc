// Fuzz target: ngdb lookup's name input (bounded lines from a stream) and the TSV escape of what it writes.
//
// Input: the bytes of a list of names. They are read through CNameLineReader with a
// small bound and with the real one, and what it hands out must be exactly the
// lines a plain model finds (byte order mark dropped, CR before LF dropped, empty
// lines skipped, the first line beyond the bound ending the read with its number).
// Each line's TSV escape must hold no control byte and must unescape to the line.
#include "fuzz/support/FuzzSupport.h"

#include "tools/ngdb/lookup/LookupOutput.h"
#include "tools/ngdb/lookup/NameInput.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace fuzzsupport;

namespace
{
struct Expected
{
    std::vector<std::string> m_vecLines;
    bool m_bTooLong = false;
    std::size_t m_nTooLongLine = 0;
};

Expected Model(const std::string& strInput, std::size_t nMax)
{
    Expected expected;
    std::size_t nAt = strInput.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::size_t nLine = 0;
    while (nAt < strInput.size())
    {
        std::size_t nEnd = strInput.find('\n', nAt);
        if (nEnd == std::string::npos)
            nEnd = strInput.size();
        std::string strLine = strInput.substr(nAt, nEnd - nAt);
        ++nLine;
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        if (strLine.size() > nMax)
        {
            expected.m_bTooLong = true;
            expected.m_nTooLongLine = nLine;
            return expected;
        }
        if (!strLine.empty())
            expected.m_vecLines.push_back(strLine);
        nAt = nEnd + 1;
    }
    return expected;
}

int HexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The inverse of EscapeTsv; false for a sequence it never writes.
bool Unescape(const std::string& strField, std::string& strOut)
{
    strOut.clear();
    for (std::size_t i = 0; i < strField.size(); ++i)
    {
        if (strField[i] != '\\')
        {
            strOut += strField[i];
            continue;
        }
        if (++i >= strField.size())
            return false;
        switch (strField[i])
        {
            case '\\':
                strOut += '\\';
                break;
            case 't':
                strOut += '\t';
                break;
            case 'n':
                strOut += '\n';
                break;
            case 'r':
                strOut += '\r';
                break;
            case '0':
                strOut += '\0';
                break;
            case 'x':
            {
                if (i + 2 >= strField.size())
                    return false;
                const int nHigh = HexDigit(strField[i + 1]);
                const int nLow = HexDigit(strField[i + 2]);
                if (nHigh < 0 || nLow < 0)
                    return false;
                strOut += static_cast<char>(nHigh * 16 + nLow);
                i += 2;
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

void ReadWithBound(const CExactBytes& input, std::size_t nMax)
{
    const std::string strInput(reinterpret_cast<const char*>(input.Data()), input.Size());
    const Expected expected = Model(strInput, nMax);
    std::FILE* pIn = input.Size() > 0 ? fmemopen(const_cast<unsigned char*>(input.Data()), input.Size(), "r")
                                      : std::tmpfile();
    FUZZ_CHECK(pIn != nullptr);
    CNameLineReader reader(pIn, nMax);
    std::vector<std::string> vecLines;
    std::string strLine;
    NameLineResult result = NameLineResult::End;
    // Each call consumes at least one byte or ends: never more calls than bytes.
    for (std::size_t nCalls = 0; nCalls <= input.Size() + 1; ++nCalls)
    {
        result = reader.Next(strLine);
        if (result != NameLineResult::Line)
            break;
        FUZZ_CHECK(!strLine.empty() && strLine.size() <= nMax);
        vecLines.push_back(strLine);
    }
    std::fclose(pIn);
    FUZZ_CHECK(result == (expected.m_bTooLong ? NameLineResult::TooLong : NameLineResult::End));
    FUZZ_CHECK(vecLines == expected.m_vecLines);
    if (expected.m_bTooLong)
        FUZZ_CHECK(reader.LineNumber() == expected.m_nTooLongLine);

    for (const std::string& strName : vecLines)
    {
        const std::string strEscaped = EscapeTsv(strName);
        for (char c : strEscaped)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        std::string strBack;
        FUZZ_CHECK(Unescape(strEscaped, strBack));
        FUZZ_CHECK(strBack == strName);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize)
{
    const CExactBytes input(pData, nSize);
    ReadWithBound(input, 8);
    ReadWithBound(input, kMaxNameLineLength);
    return 0;
}
