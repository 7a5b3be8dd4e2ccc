// Import of other programs' files (StarDict, dictd, TSV) as glossary source text: the files read, the format's reader run, the source written.
#pragma once

#include "tools/ngdb/formats/ExchangeFormat.h"

#include <cstdio>
#include <string>

struct ImportOptions
{
    ExchangeFormat m_format = ExchangeFormat::StarDict;
    std::string m_strOut;  // the source file to write, "-" for standard output
    bool m_bStrict = false;
    bool m_bProgress = false;
};

// ngdb import: strInput is the .ifo (StarDict), the .index (dictd) or the TSV file;
// the .idx and .dict.dz or .dict are found beside it. Returns 0 (all imported),
// 1 (entries left out, listed on pErr) or 2 (damaged input, unreadable files,
// or entries left out under --strict: nothing written).
int ImportGlossary(const std::string& strInput, const ImportOptions& options, std::FILE* pOut,
                   std::FILE* pErr);
