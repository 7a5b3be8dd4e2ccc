// The settings' platform seam: the message box and the private profile (base/Platform.h has the file
// opening, the error mode and the pause that the settings and the engine call too).
#pragma once

// Message box styles and answers, with the values the Windows message box uses.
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

// The application's message box: the application framework installs one that
// adds the caption (application title), the owner (main window) and the icon rule.
using MessageBoxRoute = int (*)(const char* pszText, unsigned nStyle);

// Installs the application message box; nullptr restores the default. Without a
// route the Windows build shows MessageBoxA(NULL, text, "Name Glossary", style) and
// the native build uses its stand-in (see PlatformScript.h): it records the text,
// answers a scripted answer if one is queued, and otherwise behaves as
// ConsoleMessageBox.
void SetMessageBoxRoute(MessageBoxRoute pfnRoute);

// Shows pszText with the given style (kMb... values) and returns the answer (kId...).
int PlatformMessageBox(const char* pszText, unsigned nStyle);

// A message box for command-line tools: writes the text to stderr and never waits.
// Answers kIdOk, except kIdCancel to an OK/Cancel prompt (so a tool gives up
// instead of asking again) and kIdNo to a Yes/No question.
int ConsoleMessageBox(const char* pszText, unsigned nStyle);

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
