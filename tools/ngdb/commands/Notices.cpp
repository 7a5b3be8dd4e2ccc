// ngdb --version --verbose: the version, the components, our license and their notices.
#include "tools/ngdb/commands/Notices.h"

std::string VerboseVersionText(const char* pszVersionLine)
{
    std::string strText = pszVersionLine;
    strText += "\n"
               "Names Glossary's keeper tool, under the MIT License (below). It also holds\n"
               "these third-party components, each under its own license (the notices follow):\n";
    strText += g_pszNoticesSummary;
    strText += "\n";
    strText += g_pszNoticesLicense;
    strText += "\n";
    strText += g_pszNoticesText;
    return strText;
}
