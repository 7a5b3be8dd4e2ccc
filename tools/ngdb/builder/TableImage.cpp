// Whole-file reads of a database folder's table files.
#include "tools/ngdb/builder/TableImage.h"

#include "base/Files.h"
#include "engine/TableFiles.h"

#include <filesystem>

// Reads one table file of a database folder whole into the caller's TableFile. The file is opened
// through a std::filesystem path, while InFolder only joins text for the failure message. It adds
// a slash unless the folder is empty or already ends in one: "db" gives "db/nmean.cor".
std::string InFolder(const std::string& strFolder, const std::string& strName)
{
    if (!strFolder.empty() && strFolder.back() != '/' && strFolder.back() != '\\')
        return strFolder + "/" + strName;
    return strFolder + strName;
}

bool ReadTableFile(const std::string& strFolder, const char* pszExtension, TableFile& file,
                   std::string& strReason)
{
    const std::string strName = std::string(GetTableBaseName(kNamesTable)) + pszExtension;
    const std::filesystem::path path = PathFromUtf8(strFolder) / strName;
    std::string strWhy;
    if (ReadFileIntoLargeBuffer(path, file.m_buffer, file.m_nSize, strWhy))
        return true;
    if (strWhy.empty())
        strWhy = "not enough memory";
    strReason = InFolder(strFolder, strName) + ": cannot read: " + strWhy;
    return false;
}
