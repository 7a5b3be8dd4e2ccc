// A glossary read for export, name by name in record order: a database folder or a source file.
#pragma once

#include "engine/ByteSource.h"
#include "tools/ngdb/builder/SourceReader.h"
#include "tools/ngdb/formats/ExportWriter.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A glossary read for export, name by name in record order: a database folder
// (its record and text files opened as one build's and read through the dump, a
// record and its line at a time, never held whole) or a source file (checked and
// sorted by CSourceReader).
class CExportGlossary
{
public:
    CExportGlossary();

    // Reads strInput; false with the reasons in vecProblems.
    bool Load(const std::string& strInput, std::vector<std::string>& vecProblems);
    // The same for source text in memory (tests, benchmarks, the fuzzers).
    bool LoadSourceBytes(const unsigned char* pData, std::size_t nSize,
                         std::vector<std::string>& vecProblems);

    // Calls fnEntry(pUser, entry) for every name in record order. False, with the
    // reasons in vecProblems, for a database with records that no export can hold
    // (some names may have been visited before: the caller writes nothing then).
    bool ForEachEntry(void (*fnEntry)(void* pUser, const ExportEntry& entry), void* pUser,
                      std::vector<std::string>& vecProblems) const;

private:
    bool Prepare(const std::string& strWhat, std::vector<std::string>& vecProblems);
    std::vector<std::string> VariantsOf(int64_t nFirstRecord) const;

    std::string m_strInput;
    bool m_bDatabase;
    // Read (and so moved) by the const visit: the streams' positions are no state of the glossary.
    mutable CStreamSource m_cor;
    mutable CStreamSource m_ext;
    CSourceReader m_reader;
    std::vector<std::size_t> m_vecGroupStarts;  // the first entry of each name (a source)
    // The variants of each name by its first record, in key order, UTF-8.
    std::map<int64_t, std::vector<std::string>> m_mapVariants;
};
