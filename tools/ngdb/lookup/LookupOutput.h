// How ngdb lookup writes its results: one line per name in text, tab-separated values or JSON.
#pragma once

#include "tools/ngdb/lookup/DbLookup.h"
#include "tools/ngdb/lookup/NearIndex.h"

#include <string>
#include <vector>

enum class OutputFormat
{
    Text,
    Tsv,
    Json,
};

// Parses "text", "tsv" or "json"; false for anything else.
bool ParseOutputFormat(const std::string& strName, OutputFormat& format);

// One looked-up name, as the lookup command prints it.
struct LookupResult
{
    std::string m_strTyped;  // the name as given (UTF-8, or the raw bytes with --raw)
    bool m_bFound = false;
    std::string m_strStored;          // the stored name the viewer shows (code page 1252)
    LookupAnswer m_answer;            // the answer, when found
    std::string m_strProblem;         // why there is no answer (UTF-8), when not found
    bool m_bNearAsked = false;        // --near was given
    std::vector<NearMiss> m_vecNear;  // suggestions, when not found
};

// The answer as one line of text: CR LF inside turned into LF (code page 1252 kept
// with bRaw, UTF-8 otherwise), and the line ends that close the composed text
// dropped (with bRaw the stored bytes stay as they are).
std::string AnswerLine(const std::string& strAnswer, bool bRaw);

// Writes one result: strOut receives what goes to standard output, strErr what goes
// to standard error (the miss and, in text, the suggestions).
void FormatResult(const LookupResult& result, OutputFormat format, bool bRaw, bool bAll, std::string& strOut,
                  std::string& strErr);

// A TSV field: backslash, tab, line feed, carriage return and NUL escaped as \\ \t \n
// \r \0, any other control byte (below 0x20, and 0x7F) as \xHH in capitals.
std::string EscapeTsv(const std::string& strText);
