// Import of other programs' files (StarDict, dictd, TSV) as glossary source text: the files read, the format's reader run, the source written.
#pragma once

#include "tools/ngdb/formats/ExchangeFormat.h"
#include "tools/ngdb/formats/TextEncoding.h"

#include <cstdio>
#include <optional>
#include <string>

struct ImportOptions
{
    ExchangeFormat m_format = ExchangeFormat::StarDict;
    std::string m_strOut;  // the source file to write, "-" for standard output
    bool m_bStrict = false;
    bool m_bProgress = false;
    // dictd and TSV: the encoding of the files when given (otherwise dictd's own
    // entry 00-database-utf8 tells, and TSV is UTF-8).
    std::optional<TextEncoding> m_encoding;
};

// How an import ended. Every outcome but Imported has had its message on pErr;
// after the last four nothing is written.
enum class ImportResult
{
    Imported,        // every entry
    EntriesLeftOut,  // the source is written without the entries listed on pErr
    BadInput,        // an input file missing, unreadable, not of its format, cut short or corrupt
    RefusedStrict,   // entries that cannot be written as source, under m_bStrict
    NothingKept,     // no entry in the input, or every one left out: an empty source would empty a build
    OutputFailed,    // the source cannot be written (to standard output: not all of it)
};

// ngdb import: strInput is the .ifo (StarDict), the .index (dictd) or the TSV file;
// the .idx and .dict.dz or .dict are found beside it.
ImportResult ImportGlossary(const std::string& strInput, const ImportOptions& options, std::FILE* pOut,
                            std::FILE* pErr);
