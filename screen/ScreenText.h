// screen/: the texts that the search screen builds — the answer painted in the
// answer rectangle, the name searched for what is typed, and the path of the help
// file. Portable: no window calls, so the composition is tested natively as well
// as under Wine.
#pragma once

#include <cstddef>

#include "engine/EntryText.h"  // kAnswerLead and kAnswerTextSize

constexpr std::size_t kLineCopySize = 500;  // the copy of line 0 that is cut into fields
constexpr std::size_t kHelpPathSize = 256;  // up to 255 characters and a NUL
constexpr const char* kHelpFileName = "lin7m.hlp";

// Builds the answer: "The name, ", then the first field of pszLine0 (the text
// before its first tab; tabs at its very start are skipped: the stored name), then
// pszEntryText, which continues the sentence. pszLine0 is read through a copy of
// at most kLineCopySize - 1 characters. Writes into pszOut of nSize bytes
// (nSize >= 1), always NUL-terminated; what does not fit is cut at nSize - 1
// characters, the lead and the name first, so a long entry text loses its end.
// Null texts count as empty. Returns the length written.
std::size_t ComposeAnswerText(const char* pszLine0, const char* pszEntryText, char* pszOut,
                              std::size_t nSize);

// What stands in the searched name for a typed character that code page 1252 does
// not hold: 0x81, a byte that the code page leaves undefined, so no glossary name
// holds it, and the search answers as for any name not found.
constexpr char kNotInCodePage = '\x81';

// Converts the nUnits UTF-16 units read from the name box to the code page 1252
// name that the search takes, into pszOut of nSize bytes (nSize >= 1), always
// NUL-terminated and cut at nSize - 1 bytes. Each unit becomes one byte: a
// character of the code page itself, else kNotInCodePage (never a look-alike
// letter). Returns the length written.
std::size_t NameFromNameBox(const wchar_t* pszTyped, std::size_t nUnits, char* pszOut, std::size_t nSize);

// Builds pszLinDir followed by "lin7m.hlp" into pszOut of nSize bytes. Returns
// false, leaving pszOut empty, when the install directory is null, empty or too
// long for the buffer: the help file cannot be named then, and no help is asked for.
bool BuildHelpPath(const char* pszLinDir, char* pszOut, std::size_t nSize);
