// What the tests with the dictionary programs share: a shell command run with a bound, and the sample glossary's records.
#pragma once

#include <string>
#include <utility>
#include <vector>

// strText in single quotes for sh, a quote inside written '\''.
std::string Quote(const std::string& strText);

struct ShellRun
{
    int m_nStatus;         // the exit status; -1 when the command did not exit by itself
    std::string m_strOut;  // standard output and standard error
};

// Runs strCommand with sh under `timeout nSeconds`, so that no program waits for ever.
ShellRun Shell(const std::string& strCommand, int nSeconds = 60);

// The records of a glossary source (one a line, TAB between the name and its
// fields, lines beginning with # and empty ones skipped), in source order.
std::vector<std::vector<std::string>> SampleRecords(const char* pszSource);

// The variants of a glossary source's variant lines ("VARIANT[, VARIANT...]: see
// NAME", as the sample writes them), each with its name, in source order.
std::vector<std::pair<std::string, std::string>> SampleVariants(const char* pszSource);
