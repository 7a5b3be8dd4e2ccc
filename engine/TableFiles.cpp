// The list of table names and the building of a table's file paths.
#include "engine/TableFiles.h"

#include "settings/InstallPaths.h"

namespace
{
// Table numbers start at 1; entry 0 is unused.
const char* const g_apszTableNames[] = {nullptr, "nmean"};
constexpr int kTableNameCount = static_cast<int>(sizeof(g_apszTableNames) / sizeof(g_apszTableNames[0]));
}  // namespace

const char* GetTableBaseName(int nTable)
{
    if (nTable <= 0 || nTable >= kTableNameCount)
        return nullptr;
    return g_apszTableNames[nTable];
}

bool BuildTablePath(char* pszPath, const char* pszDirectory, const char* pszBaseName,
                    const char* pszExtension)
{
    return BuildDirectoryPath(pszPath, kTablePathSize, pszDirectory, pszBaseName, pszExtension);
}
