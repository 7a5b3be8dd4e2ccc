// The POSIX half of the settings' platform seam: the private profile, read from $NG_WINDOWS_DIR.
#include "settings/Platform.h"

#include "base/Platform.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
bool EqualNoCase(const std::string& strLeft, const char* pszRight)
{
    if (strLeft.size() != std::strlen(pszRight))
        return false;
    for (std::size_t i = 0; i < strLeft.size(); ++i)
    {
        // The casts matter for characters above 127: where char is signed they would be negative,
        // and tolower is undefined for negative values other than EOF.
        if (std::tolower(static_cast<unsigned char>(strLeft[i])) !=
            std::tolower(static_cast<unsigned char>(pszRight[i])))
            return false;
    }
    return true;
}

std::string Trim(const std::string& strText)
{
    // The "\r" is needed because FindProfileValue splits lines at '\n' only, so a file with CRLF
    // line ends leaves one on each line.
    const char* pszBlanks = " \t\r\n";
    const std::size_t nBegin = strText.find_first_not_of(pszBlanks);
    if (nBegin == std::string::npos)
        return std::string();
    const std::size_t nEnd = strText.find_last_not_of(pszBlanks);
    return strText.substr(nBegin, nEnd - nBegin + 1);
}

// Opens an INI file for reading: a name with a folder as it is, a bare name in
// $NG_WINDOWS_DIR (no variable: none); null when there is none.
std::FILE* OpenProfile(const char* pszFile)
{
    if (std::strchr(pszFile, '\\') != nullptr || std::strchr(pszFile, '/') != nullptr)
        return PlatformOpenFile(pszFile, "r");
    const char* pszDirectory = std::getenv("NG_WINDOWS_DIR");
    if (pszDirectory == nullptr || pszDirectory[0] == '\0')
        return nullptr;
    std::string strPath = pszDirectory;
    strPath += '/';
    strPath += pszFile;
    return PlatformOpenFile(strPath.c_str(), "r");
}

// Looks the key up in the file; with a null key, only whether the section is
// there. True and the value when found.
bool FindProfileValue(const char* pszSection, const char* pszKey, const char* pszFile, std::string& strValue)
{
    std::FILE* pFile = OpenProfile(pszFile);
    if (pFile == nullptr)
        return false;

    bool bInSection = false;
    bool bFound = false;
    std::string strLine;
    int nChar = 0;
    // EOF is tested only after the line has been handled, so a last line without a newline still
    // counts. The first match ends the search: of two equal keys the earlier one wins, and a
    // section that appears twice is searched in both places.
    while (!bFound && nChar != EOF)
    {
        strLine.clear();
        while ((nChar = std::fgetc(pFile)) != EOF && nChar != '\n')
            strLine += static_cast<char>(nChar);
        const std::string strTrimmed = Trim(strLine);
        if (strTrimmed.empty() || strTrimmed[0] == ';')
            continue;
        if (strTrimmed[0] == '[')
        {
            const std::size_t nClose = strTrimmed.find(']');
            // Text after the "]" is ignored, and blanks inside the brackets are dropped, so "[
            // Lin7m ]" matches "lin7m". A header without "]" matches nothing but still ends the
            // section before it.
            bInSection = nClose != std::string::npos &&
                         EqualNoCase(Trim(strTrimmed.substr(1, nClose - 1)), pszSection);
            bFound = bInSection && pszKey == nullptr;
            continue;
        }
        if (pszKey == nullptr)
            continue;
        // Split at the first "=" only, so "CDPath = D:\a=b" gives the key "CDPath" and the value
        // "D:\a=b".
        const std::size_t nEquals = strTrimmed.find('=');
        if (!bInSection || nEquals == std::string::npos ||
            !EqualNoCase(Trim(strTrimmed.substr(0, nEquals)), pszKey))
            continue;
        strValue = Trim(strTrimmed.substr(nEquals + 1));
        // Quotes come off after the trimming, so blanks inside them survive. The size test keeps a
        // value that is a single quote character from matching as both ends.
        if (strValue.size() >= 2 && strValue.front() == '"' && strValue.back() == '"')
            strValue = strValue.substr(1, strValue.size() - 2);
        bFound = true;
    }
    std::fclose(pFile);
    return bFound;
}
}  // namespace

void PlatformGetProfileString(const char* pszSection, const char* pszKey, const char* pszDefault,
                              char* pszOut, unsigned nSize, const char* pszFile)
{
    if (nSize == 0)
        return;
    std::string strValue;
    // A key that is present with nothing after its "=" counts as found and gives the empty string,
    // not the default.
    if (!FindProfileValue(pszSection, pszKey, pszFile, strValue))
        strValue = pszDefault != nullptr ? pszDefault : "";
    // nSize - 1 cannot wrap, since zero has returned above. With nSize 4, "abcdef" copies 3
    // characters and the NUL goes to index 3.
    const std::size_t nCopy = strValue.size() < nSize - 1 ? strValue.size() : nSize - 1;
    std::memcpy(pszOut, strValue.data(), nCopy);
    pszOut[nCopy] = '\0';
}

bool PlatformHasProfileSection(const char* pszSection, const char* pszFile)
{
    std::string strUnused;
    return FindProfileValue(pszSection, nullptr, pszFile, strUnused);
}
