// The answer text, the searched name and the help path of the search screen,
// built with every length checked against its buffer.
#include "screen/ScreenText.h"

#include <cstring>
#include <string>

#include "base/Cp1252.h"
#include "settings/InstallPaths.h"

namespace
{

// Appends at most nLength bytes of pszText behind the nUsed bytes of pszOut,
// keeping room for the NUL; returns the new length.
std::size_t AppendCut(char* pszOut, std::size_t nSize, std::size_t nUsed, const char* pszText,
                      std::size_t nLength)
{
    const std::size_t nRoom = nSize - 1 - nUsed;
    const std::size_t nTake = nLength < nRoom ? nLength : nRoom;
    std::memcpy(pszOut + nUsed, pszText, nTake);
    pszOut[nUsed + nTake] = '\0';
    return nUsed + nTake;
}

}  // namespace

std::size_t ComposeAnswerText(const char* pszLine0, const char* pszEntryText, char* pszOut, std::size_t nSize)
{
    if (nSize == 0)
        return 0;
    pszOut[0] = '\0';

    // The line copy: the formatted line 0, cut to the copy's size.
    char szLine[kLineCopySize] = {};
    if (pszLine0 != nullptr)
    {
        std::strncpy(szLine, pszLine0, sizeof szLine - 1);
        szLine[sizeof szLine - 1] = '\0';
    }
    const char* pszName = szLine;
    while (*pszName == '\t')
        ++pszName;
    const std::size_t nNameLength = std::strcspn(pszName, "\t");

    std::size_t nUsed = AppendCut(pszOut, nSize, 0, kAnswerLead, std::strlen(kAnswerLead));
    nUsed = AppendCut(pszOut, nSize, nUsed, pszName, nNameLength);
    if (pszEntryText != nullptr)
        nUsed = AppendCut(pszOut, nSize, nUsed, pszEntryText, std::strlen(pszEntryText));
    return nUsed;
}

std::size_t NameFromNameBox(const wchar_t* pszTyped, std::size_t nUnits, char* pszOut, std::size_t nSize)
{
    if (nSize == 0)
        return 0;
    std::string strName;
    if (pszTyped != nullptr)
        WideToCp1252(pszTyped, nUnits < nSize - 1 ? nUnits : nSize - 1, strName, kNotInCodePage);
    std::memcpy(pszOut, strName.data(), strName.size());
    pszOut[strName.size()] = '\0';
    return strName.size();
}

bool BuildHelpPath(const char* pszLinDir, char* pszOut, std::size_t nSize)
{
    return BuildDirectoryPath(pszOut, nSize, pszLinDir, kHelpFileName);
}
