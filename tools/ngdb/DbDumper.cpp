// DumpDatabase: records and their text lines back to UTF-8 source lines.
#include "tools/ngdb/DbDumper.h"

#include "engine/DbTable.h"
#include "engine/EngineContext.h"
#include "engine/IndexFormat.h"
#include "engine/RecordFormat.h"
#include "engine/TableFiles.h"
#include "engine/TextFormat.h"
#include "tools/ngdb/Cp1252.h"
#include "tools/ngdb/DbBuilder.h"
#include "tools/ngdb/ViewerLimits.h"

#include <algorithm>
#include <climits>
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
    return DumpDatabase(
        cor, ext,
        [](void* pUser, const char* pText, std::size_t nSize)
        { static_cast<CByteWriter*>(pUser)->Write(pText, nSize); },
        &out, vecProblems);
}

std::size_t DumpDatabase(ByteSpan cor, ByteSpan ext,
                         void (*fnText)(void* pSink, const char* pText, std::size_t nSize), void* pSink,
                         std::vector<std::string>& vecProblems)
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
        fnText(pSink, strHeader.data(), strHeader.size());
    }

    // The records and lines are read by the engine itself, over the images; its
    // damage sink tells a record whose text has no NUL from one whose text is empty.
    static const unsigned char s_abNoIndex[] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, kIndexFormatMark};
    const TableImages images{FileImage{ext.m_pData, ext.m_nSize}, FileImage{cor.m_pData, cor.m_nSize},
                             FileImage{s_abNoIndex, sizeof(s_abNoIndex)}};
    bool bDamaged = false;
    CEngineContext context = CEngineContext::ForImages(&images);
    context.SetDamageSink([](void* pUser, const char*) { *static_cast<bool*>(pUser) = true; });
    context.SetUser(&bDamaged);
    CDbTable table(context);
    table.Open(kNamesTable);
    const int64_t nRecords = RecordCapacity(static_cast<int64_t>(cor.m_nSize), nTextSize);
    std::string strLine;
    std::vector<char> vecText(kLineBufferSize);
    for (int64_t r = 0; r < nRecords && r <= INT32_MAX; ++r)
    {
        const std::string strRecord = strCor + ": record " + std::to_string(r) + " left out: ";
        bDamaged = false;
        table.FetchRecord(static_cast<int32_t>(r));
        if (bDamaged)
        {
            Report(strRecord + "its text has no NUL");
            continue;
        }
        const unsigned char* pName = reinterpret_cast<const unsigned char*>(table.GetCurrentRecordText());
        const std::size_t nNameLength = std::strlen(table.GetCurrentRecordText());
        if (const char* pszFault = NameFault(pName, nNameLength))
        {
            Report(strRecord + pszFault);
            continue;
        }
        const int32_t nOffset = table.GetCurrentTextOffset();
        if (nOffset < 0 || static_cast<std::size_t>(nOffset) >= ext.m_nSize)
        {
            Report(strRecord + "its text offset lies outside " + strExt);
            continue;
        }
        const std::size_t nRead = table.ReadLine(nOffset, vecText.data(), vecText.size());
        const unsigned char* pText = reinterpret_cast<const unsigned char*>(vecText.data());
        const bool bLineEnd = nRead > 0 && pText[nRead - 1] == kLineEnd;
        const std::size_t nLength = bLineEnd ? nRead - 1 : 0;
        if (!bLineEnd || nLength == 0 || pText[nLength - 1] != kFieldSeparator)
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
        fnText(pSink, strLine.data(), strLine.size());
    }
    table.Close();
    return nProblems;
}
