// Comparing two glossaries, each a source text or a database folder, name by name in key order, streamed.
#pragma once

#include "engine/ByteSource.h"
#include "tools/ngdb/inspect/DiffSide.h"
#include "tools/ngdb/inspect/DiffSourceSide.h"

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Opens one side: a database folder (its record and text files; every record and
// line is read once before, so that damage is found before any difference is
// written) or a source file (read, checked and sorted whole before the first
// record). nullptr with a reason for anything else, a damaged database or a bad source.
std::unique_ptr<CDiffSide> OpenDiffSide(const std::string& strPath, const DiffOptions& options,
                                        std::string& strReason);

// A database side over two byte sources (the record file and the text file, not
// owned), for tests and the fuzzer; strName names it in problems.
std::unique_ptr<CDiffSide> OpenDatabaseSide(CByteSource& record, CByteSource& text,
                                            const std::string& strName, std::string& strReason);
enum class DiffChange
{
    Added,
    Removed,
    Changed,
};

// One name that differs: its records on each side.
struct DiffEntry
{
    DiffChange m_change;
    std::string m_strName;  // as the newer side stores it (the older one for a removal)
    std::vector<DiffRecord> m_vecOld;
    std::vector<DiffRecord> m_vecNew;
};

// Walks both sides in key order and calls fnEntry for each name that differs. Holds
// the records of one name at a time. False with a reason when a side has a problem.
bool CompareSides(CDiffSide& oldSide, CDiffSide& newSide,
                  const std::function<void(const DiffEntry&)>& fnEntry, std::string& strReason);

// Writes the differences as they come: in text, unified-diff style ("--- OLD",
// "+++ NEW", then per name a "@@ NAME: added|removed|changed @@" line and its records
// as source lines, "-" for the old side and "+" for the new; nothing when the sides
// are the same), or as one JSON object {"old", "new", "changes": [{"name", "change",
// "old", "new"}]} (UTF-8).
class CDiffWriter
{
public:
    CDiffWriter(std::FILE* pOut, bool bJson, const std::string& strOld, const std::string& strNew);
    void Add(const DiffEntry& entry);
    // Ends the output (the JSON object's close); returns the number of names written.
    std::size_t Finish();

private:
    std::FILE* m_pOut;
    bool m_bJson;
    std::string m_strOld;
    std::string m_strNew;
    std::size_t m_nEntries;
    std::string m_strBuffer;
};

// What a comparison of two sides found.
enum class DiffResult
{
    Same,
    Different,   // the differences are written
    Unreadable,  // a side cannot be opened or read to its end (damage, a bad line): strReason says why
};

// The whole command: opens both sides, compares them and writes the differences.
DiffResult RunDiffOf(const std::string& strOld, const std::string& strNew, bool bJson,
                     const DiffOptions& options, std::FILE* pOut, std::string& strReason);
