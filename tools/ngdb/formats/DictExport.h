// Export of a glossary to the formats of other dictionary programs: StarDict, dictd, TSV and JSON.
#pragma once

#include "engine/ByteSource.h"
#include "tools/ngdb/build/SourceReader.h"
#include "tools/ngdb/formats/DictText.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

enum class DictFormat
{
    StarDict,
    Dictd,
    Tsv,
    Json,
};

// "stardict", "dictd", "tsv" or "json"; false for anything else.
bool ParseDictFormat(const std::string& strName, DictFormat& format);

struct ExportOptions
{
    DictFormat m_format = DictFormat::StarDict;
    std::string
        m_strOut;  // StarDict and dictd: the files' path without extension; TSV, JSON: the file, "-" for standard output
    std::string m_strName = "Names Glossary";  // StarDict's book name, dictd's short name
    std::string m_strInfo =
        "What surnames are thought to have been derived from, with their tradition and region.";
    std::string m_strUrl;     // empty: none
    bool m_bCompress = true;  // .dict.dz rather than .dict
    bool m_bProgress = false;
};

// One name of a glossary in record order (key order): its headword (the first
// record's name) and its records, in UTF-8.
struct DictEntry
{
    std::string m_strHeadword;
    std::vector<DictRecord> m_vecRecords;
};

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
    bool ForEachEntry(void (*fnEntry)(void* pUser, const DictEntry& entry), void* pUser,
                      std::vector<std::string>& vecProblems) const;

private:
    bool Prepare(const std::string& strWhat, std::vector<std::string>& vecProblems);

    std::string m_strInput;
    bool m_bDatabase;
    // Read (and so moved) by the const visit: the streams' positions are no state of the glossary.
    mutable CStreamSource m_cor;
    mutable CStreamSource m_ext;
    CSourceReader m_reader;
    std::vector<std::size_t> m_vecGroupStarts;  // the first entry of each name (a source)
};

// The files of one export, in memory: name suffix and bytes.
struct ExportFile
{
    std::string m_strSuffix;  // ".ifo", ".idx", ".dict.dz" ... ("" for TSV and JSON)
    std::vector<unsigned char> m_vecBytes;
};

// Makes the files of the format. False with a reason when a limit of the format
// is passed (offsets beyond 4 GB, a text too large for dictzip).
bool MakeExportFiles(const CExportGlossary& glossary, const ExportOptions& options,
                     std::vector<ExportFile>& vecFiles, std::string& strReason);

// ngdb export: reads strInput, writes the files (each under a temporary name, then
// renamed), reports on pErr. Returns the exit status (0 or 2).
int ExportGlossary(const std::string& strInput, const ExportOptions& options, std::FILE* pOut,
                   std::FILE* pErr);

// Writes files next to strBase (strBase + suffix), each first under a temporary name,
// then all renamed; the other form of the text (".dict" for ".dict.dz" and the
// other way round) is removed so that readers never pick a stale one. False with a
// reason; then no file of the export has been replaced.
bool WriteExportFiles(const std::string& strBase, const std::vector<ExportFile>& vecFiles,
                      std::string& strReason);

// Renames pathFrom to pathTo, replacing it (on Windows by removing it first); false
// with a reason, and pathFrom removed, when it cannot.
bool MoveIntoPlace(const std::filesystem::path& pathFrom, const std::filesystem::path& pathTo,
                   std::string& strReason);

// A file's bytes for WriteFilesReplacing, kept by the caller.
struct FileBytes
{
    std::string m_strSuffix;
    const unsigned char* m_pData;
    std::size_t m_nSize;
};

// WriteExportFiles for bytes kept elsewhere (an import's source text, without a copy).
bool WriteFilesReplacing(const std::string& strBase, const std::vector<FileBytes>& vecFiles,
                         std::string& strReason);

// dictd's numbers: offsets and lengths in base 64, most significant digit first.
std::string EncodeDictdNumber(uint64_t nValue);
