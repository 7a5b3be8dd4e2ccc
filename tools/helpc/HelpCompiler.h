// tools/helpc: the help compiler, which turns the help source into a Windows Help file (WinHelp 3.1 format).
#pragma once

#include "base/ByteSpan.h"
#include "tools/helpc/HelpSource.h"

#include <string>

// Builds the whole help file: |SYSTEM (title, copyright, the first topic as
// contents), |FONT, |TOPIC, |CONTEXT (every topic by its context id), |CTXOMAP
// (the @map numbers) and the keyword index. False with strError when a table
// outgrows its tree or two context ids share a hash.
bool CompileHelp(const HelpProject& project, ByteVector& fileOut, std::string& strError);

// The fonts that HelpFont numbers select.
struct HelpFonts;
HelpFonts StandardHelpFonts();
