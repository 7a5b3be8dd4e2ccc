// Whole-file reads of a database folder's table files.
#include "tools/ngdb/TableImage.h"

#include "base/Files.h"
#include "engine/TableFiles.h"

#include <cstdint>
#include <filesystem>

// Reads one of the names table's files, chosen by extension, whole into a TableFile's buffer; any
// failure becomes one reason line that shows the path.
std::string InFolder(const std::string& strFolder, const std::string& strName)
{
    // An empty folder gets no slash, as "/x" would point at the root instead of the current
    // folder.
    if (!strFolder.empty() && strFolder.back() != '/' && strFolder.back() != '\\')
        return strFolder + "/" + strName;
    return strFolder + strName;
}

bool ReadTableFile(const std::string& strFolder, const char* pszExtension, TableFile& file,
                   std::string& strReason)
{
    const std::string strName = std::string(GetTableBaseName(kNamesTable)) + pszExtension;
    const std::filesystem::path path = PathFromUtf8(strFolder) / strName;
    std::uintmax_t nSize = 0;
    std::string strWhy;
    if (GetFileSize(path, nSize, strWhy))
    {
        if (!file.m_buffer.Allocate(static_cast<std::size_t>(nSize)))
            strWhy = "not enough memory";
        else if (ReadFileInto(path, file.m_buffer.Data(), static_cast<std::size_t>(nSize), strWhy))
        {
            // Set only after a complete read, so a failed call leaves the old size.
            file.m_nSize = static_cast<std::size_t>(nSize);
            return true;
        }
    }
    strReason = InFolder(strFolder, strName) + ": cannot read: " + strWhy;
    return false;
}
