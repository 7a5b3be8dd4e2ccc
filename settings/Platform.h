// The settings' platform seam: the private profile, and the message box's styles and answers with
// which a prompt passed in answers (base/Platform.h has the file opening, the error mode and the pause).
#pragma once

// Message box styles and answers, with the values the Windows message box uses. Nothing
// below the screen shows a box: these name what a prompt that the caller passes in
// (DiscPrompt) answers.
constexpr unsigned kMbOk = 0x00000000u;
constexpr unsigned kMbOkCancel = 0x00000001u;
constexpr unsigned kMbYesNoCancel = 0x00000003u;
constexpr unsigned kMbYesNo = 0x00000004u;
constexpr unsigned kMbTypeMask = 0x0000000Fu;
constexpr unsigned kMbIconHand = 0x00000010u;
constexpr unsigned kMbIconQuestion = 0x00000020u;
constexpr unsigned kMbIconExclamation = 0x00000030u;
constexpr unsigned kMbIconAsterisk = 0x00000040u;
constexpr unsigned kMbIconMask = 0x000000F0u;

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Reads one value of a private INI file: section, key, default, output buffer of
// nSize bytes (always NUL-terminated when nSize > 0; a longer value is cut to
// nSize - 1 characters), and the file name without a directory, which names a
// file in the Windows directory. Windows: GetPrivateProfileStringA.
// Native: reads $NG_WINDOWS_DIR/<file> (no variable: the default); section and
// key match without regard to case, blanks around the value are dropped and one
// pair of enclosing double quotes is removed.
// A file name with a folder in it (a backslash or a slash) names that file itself,
// in both builds.
void PlatformGetProfileString(const char* pszSection, const char* pszKey, const char* pszDefault,
                              char* pszOut, unsigned nSize, const char* pszFile);

// True when the INI file (named as for PlatformGetProfileString) has the section,
// even with no key in it; section names match without regard to case. A missing
// or unreadable file has none. Windows: GetPrivateProfileSectionNamesA.
bool PlatformHasProfileSection(const char* pszSection, const char* pszFile);
