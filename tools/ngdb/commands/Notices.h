// The texts of ngdb --version --verbose: our license and the notices of the
// third-party components compiled into ngdb, made by the build from LICENSE and
// THIRD-PARTY-NOTICES.txt (ng_notices_source in cmake/NgNotices.cmake).
#pragma once

#include <string>

// LICENSE, whole.
extern const char* const g_pszNoticesLicense;
// One line per component: "  NAME VERSION (LICENSE)".
extern const char* const g_pszNoticesSummary;
// The sections of THIRD-PARTY-NOTICES.txt that name this program, whole.
extern const char* const g_pszNoticesText;

// The version line, the components, our license and the notices, for standard output.
std::string VerboseVersionText(const char* pszVersionLine);
