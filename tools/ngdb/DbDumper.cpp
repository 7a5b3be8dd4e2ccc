// DumpDatabase: records and their text lines back to UTF-8 source lines.
#include "tools/ngdb/DbDumper.h"

#include "engine/ByteOrder.h"
#include "engine/IndexFormat.h"
#include "engine/RecordFormat.h"
#include "engine/TableFiles.h"
#include "engine/TextFormat.h"
#include "tools/ngdb/Cp1252.h"
#include "tools/ngdb/DbBuilder.h"
#include "tools/ngdb/ViewerLimits.h"

#include <algorithm>
#include <cstring>

namespace
{
// True for a code page 1252 byte that a source line can carry in a name or a field.
bool IsSourceByte(unsigned char nByte)
{
    if (nByte < 0x20 || nByte == 0x7F)
        return false;  // TAB separates fields, CR and LF end lines, the rest are refused
    return UnicodeToCp1252(Cp1252ToUnicode(nByte)) == nByte;  // not one of the five undefined bytes
}

// Why a name cannot be a source line's NAME, or nullptr when it can.
const char* NameFault(const unsigned char* pName, std::size_t nLength)
{
    if (nLength == 0)
        return "its text is empty";
    if (nLength > kMaxKeyLength)
        return "its text is longer than a key";
    if (pName[0] == ' ' || pName[nLength - 1] == ' ')
        return "its text begins or ends with a space";
    if (pName[0] == '#')
        return "its text begins with '#', which marks a comment line";
    for (std::size_t i = 0; i < nLength; ++i)
    {
        if (!IsSourceByte(pName[i]))
            return "its text holds a control or undefined byte";
    }
    return nullptr;
}
}  // namespace

std::size_t DumpDatabase(ByteSpan cor, ByteSpan ext, CByteWriter& out, std::vector<std::string>& vecProblems)
{
    const std::string strCor = std::string(GetTableBaseName(kNamesTable)) + kRecordFileExtension;
    const std::string strExt = std::string(GetTableBaseName(kNamesTable)) + kTextFileExtension;
    std::size_t nProblems = 0;
    auto Report = [&](const std::string& strWhat)
    {
        ++nProblems;
        vecProblems.push_back(strWhat);
    };
    if (cor.m_nSize < kRecordTrailerSize)
    {
        Report(strCor + ": too short for the record size at its end");
        return nProblems;
    }
    const int32_t nTextSize = DecodeRecordTrailer(cor.m_pData + cor.m_nSize - kRecordTrailerSize);
    if (!IsValidRecordTextSize(nTextSize))
    {
        Report(strCor + ": record size " + std::to_string(nTextSize) + " is not 1 to 256");
        return nProblems;
    }
    if (nTextSize != kDefaultRecordSize)
    {
        const std::string strHeader = "# record size " + std::to_string(nTextSize) +
                                      ": build with --record-size " + std::to_string(nTextSize) + "\n";
        out.Write(strHeader.data(), strHeader.size());
    }

    const int64_t nStride = RecordStride(nTextSize);
    const int64_t nRecords = RecordCapacity(static_cast<int64_t>(cor.m_nSize), nTextSize);
    const std::size_t nTextSearch =
        std::min<std::size_t>(static_cast<std::size_t>(nTextSize), kMaxRecordTextLength + 1);
    std::string strLine;
    for (int64_t r = 0; r < nRecords; ++r)
    {
        const std::string strRecord = strCor + ": record " + std::to_string(r) + " left out: ";
        const unsigned char* p = cor.m_pData + r * nStride;
        const unsigned char* pName = p + kRecordOffsetFieldSize;
        const void* pNul = std::memchr(pName, 0, nTextSearch);
        if (pNul == nullptr)
        {
            Report(strRecord + "its text has no NUL");
            continue;
        }
        const std::size_t nNameLength =
            static_cast<std::size_t>(static_cast<const unsigned char*>(pNul) - pName);
        if (const char* pszFault = NameFault(pName, nNameLength))
        {
            Report(strRecord + pszFault);
            continue;
        }
        const int32_t nOffset = ReadInt32Le(p);
        if (nOffset < 0 || static_cast<std::size_t>(nOffset) >= ext.m_nSize)
        {
            Report(strRecord + "its text offset lies outside " + strExt);
            continue;
        }
        const unsigned char* pText = ext.m_pData + nOffset;
        const std::size_t nLeft = ext.m_nSize - static_cast<std::size_t>(nOffset);
        const void* pEnd = std::memchr(pText, kLineEnd, std::min(nLeft, kLineBufferSize - 1));
        const std::size_t nLength =
            pEnd == nullptr ? 0 : static_cast<std::size_t>(static_cast<const unsigned char*>(pEnd) - pText);
        if (pEnd == nullptr || nLength == 0 || pText[nLength - 1] != kFieldSeparator)
        {
            Report(strRecord + "its line is not fields ended by 0xFF and a line feed within " +
                   std::to_string(kLineBufferSize - 1) + " bytes");
            continue;
        }

        strLine.clear();
        for (std::size_t i = 0; i < nNameLength; ++i)
            AppendUtf8(strLine, Cp1252ToUnicode(pName[i]));
        bool bSound = true;
        std::size_t nFields = 0;
        std::size_t nFirstField = 0;
        strLine += '\t';
        for (std::size_t i = 0; i < nLength && bSound; ++i)
        {
            if (pText[i] == kFieldSeparator)
            {
                if (nFields++ == 0)
                    nFirstField = i;
                if (i + 1 < nLength)
                    strLine += '\t';
            }
            else if (IsSourceByte(pText[i]))
                AppendUtf8(strLine, Cp1252ToUnicode(pText[i]));
            else
                bSound = false;
        }
        if (!bSound)
        {
            Report(
                strRecord +
                "its line holds a byte that a source line cannot carry (TAB, CR, other controls, undefined)");
            continue;
        }
        if (std::strlen(kAnswerLead) + nNameLength + ComposedTextLength(nFirstField, nFields) >
            kMaxAnswerLength)
        {
            Report(strRecord + "its answer is longer than the viewer holds");
            continue;
        }
        strLine += '\n';
        out.Write(strLine.data(), strLine.size());
    }
    return nProblems;
}
