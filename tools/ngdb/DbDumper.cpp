// DumpDatabase: records and their text lines back to UTF-8 source lines.
#include "tools/ngdb/DbDumper.h"

#include "base/Cp1252.h"
#include "engine/IndexFormat.h"
#include "engine/RecordCursor.h"
#include "engine/RecordFormat.h"
#include "engine/TableFiles.h"
#include "engine/TextFields.h"
#include "engine/TextFormat.h"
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
    // This test must stay first, because the tests for spaces and '#' read the first and last byte
    // of the name.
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

// Wraps the two spans as byte sources and runs the streaming version, with the writer travelling
// through the untyped sink pointer. The returned count covers problems of the table, not failed
// writes, which the writer keeps to itself.
std::size_t DumpDatabase(ByteSpan cor, ByteSpan ext, CByteWriter& out, std::vector<std::string>& vecProblems)
{
    CImageSource corSource;
    CImageSource extSource;
    corSource.Open(cor.m_pData, cor.m_nSize);
    extSource.Open(ext.m_pData, ext.m_nSize);
    return DumpDatabase(
        corSource, extSource,
        [](void* pUser, const char* pText, std::size_t nSize)
        { static_cast<CByteWriter*>(pUser)->Write(pText, nSize); },
        &out, vecProblems);
}

// Problems fall into two kinds. A failed read or an unusable record size ends the dump at once,
// while a damaged record is reported and left out, and the dump goes on with the next one.
std::size_t DumpDatabase(CByteSource& cor, CByteSource& ext,
                         void (*fnText)(void* pSink, const char* pText, std::size_t nSize), void* pSink,
                         std::vector<std::string>& vecProblems)
{
    const std::string strCor = std::string(GetTableBaseName(kNamesTable)) + kRecordFileExtension;
    const std::string strExt = std::string(GetTableBaseName(kNamesTable)) + kTextFileExtension;
    std::size_t nProblems = 0;
    // The count is kept apart from vecProblems because the caller's list may already hold entries
    // from elsewhere.
    auto Report = [&](const std::string& strWhat)
    {
        ++nProblems;
        vecProblems.push_back(strWhat);
    };
    unsigned char abTrailer[kRecordTrailerSize];
    int64_t nCorSize = 0;
    if (!cor.ReadTail(abTrailer, sizeof(abTrailer), nCorSize))
    {
        Report(strCor +
               (cor.HadReadError() ? ": cannot be read" : ": too short for the record size at its end"));
        return nProblems;
    }
    const int32_t nTextSize = DecodeRecordTrailer(abTrailer);
    if (!IsValidRecordTextSize(nTextSize))
    {
        Report(strCor + ": record size " + std::to_string(nTextSize) + " is not 1 to 256");
        return nProblems;
    }
    // The line begins with '#', so it is a comment in the source format, and it reaches the sink
    // before any record's line.
    if (nTextSize != kDefaultRecordSize)
    {
        const std::string strHeader = "# record size " + std::to_string(nTextSize) +
                                      ": build with --record-size " + std::to_string(nTextSize) + "\n";
        fnText(pSink, strHeader.data(), strHeader.size());
    }

    // Records and lines are read as the engine reads them for the viewer (the
    // record cursor takes a record's text as the table's fetch does, the line read
    // is bounded as its line read is), one at a time through the sources.
    CRecordCursor cursor;
    if (!cursor.Open(cor))
    {
        Report(strCor + ": " + cursor.Reason());
        return nProblems;
    }
    const int64_t nRecords = cursor.Count();
    std::string strLine;
    std::vector<char> vecText(kLineBufferSize);
    // Record numbers are 32-bit in the lookup. The counter itself is 64-bit, so it can step past
    // INT32_MAX and end the loop without overflowing.
    for (int64_t r = 0; r < nRecords && r <= INT32_MAX; ++r)
    {
        const std::string strRecord = strCor + ": record " + std::to_string(r) + " left out: ";
        if (!cursor.Read(r))
        {
            if (cor.HadReadError())
            {
                Report(strCor + ": record " + std::to_string(r) + ": cannot be read");
                return nProblems;
            }
            Report(strRecord + "its text has no NUL");
            continue;
        }
        const unsigned char* pName = reinterpret_cast<const unsigned char*>(cursor.Text());
        // The length can be taken this way because Read has already failed for a text without a
        // NUL.
        const std::size_t nNameLength = std::strlen(cursor.Text());
        if (const char* pszFault = NameFault(pName, nNameLength))
        {
            Report(strRecord + pszFault);
            continue;
        }
        std::size_t nRead = 0;
        const TextLineRead result =
            ReadTextLine(ext, cursor.TextOffset(), vecText.data(), vecText.size(), nRead);
        if (result == TextLineRead::Unreadable)
        {
            if (ext.HadReadError())
            {
                Report(strExt + ": the line of record " + std::to_string(r) + ": cannot be read");
                return nProblems;
            }
            Report(strRecord + "its text offset lies outside " + strExt);
            continue;
        }
        const unsigned char* pText = reinterpret_cast<const unsigned char*>(vecText.data());
        const bool bLineEnd = result == TextLineRead::Whole;
        // A whole line counts its line feed in nRead, so the fields end one byte earlier. For A
        // 0xFF LF, nRead is 3, nLength is 2 and the byte at index 1 is the separator. A bare line
        // feed gives length 0, which is refused below before the last byte is looked at.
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
                // The index of the first separator equals the length of the first field, which the
                // answer's length below depends on.
                if (nFields++ == 0)
                    nFirstField = i;
                // The closing separator adds no TAB. In A 0xFF B 0xFF the length is 4, so the
                // separator at index 1 gives a TAB and the one at index 3 does not, leaving NAME,
                // A and B joined by two TABs. An empty last field still shows as a TAB at the end.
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
        // Lengths are counted in code page 1252 bytes, as stored, and not from strLine, where a
        // character can take several UTF-8 bytes. An answer of exactly kMaxAnswerLength still
        // passes.
        if (std::strlen(kAnswerLead) + nNameLength + ComposedTextLength(nFirstField, nFields) >
            kMaxAnswerLength)
        {
            Report(strRecord + "its answer is longer than the viewer holds");
            continue;
        }
        strLine += '\n';
        // The line is handed over only after every check has passed, so a record that is left out
        // leaves no partial text in the sink. strLine is reused for the next record, so the
        // receiver must not keep the pointer after it returns.
        fnText(pSink, strLine.data(), strLine.size());
    }
    return nProblems;
}
