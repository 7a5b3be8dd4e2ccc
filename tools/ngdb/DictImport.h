// Import of other dictionary programs' files (StarDict, dictd, TSV) as glossary source text.
#pragma once

#include "tools/ngdb/DictExport.h"
#include "tools/ngdb/SourceReader.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// A byte span of an input file, with its name for messages.
struct ImportFile
{
    std::string m_strName;
    const unsigned char* m_pData;
    std::size_t m_nSize;
};

// An entry left out: where it stands in the input and why.
struct ImportSkip
{
    std::string m_strPlace;
    std::string m_strReason;
};

// Turns entries into source lines. Each record becomes NAME TAB FIELD... LF; a
// record that the source cannot hold (checked by CSourceReader, with the rules
// ngdb build applies: code page 1252, lengths, the viewer's limits) is left out
// and listed in Skips(), never dropped in silence.
class CImportWriter
{
public:
    CImportWriter();

    // A headword and its definition text (UTF-8), read with ParseDefinition.
    void AddDefinition(const std::string& strPlace, const std::string& strHeadword,
                       const std::string& strText);
    // One source line (UTF-8, without its LF), as a TSV file holds it.
    void AddSourceLine(const std::string& strPlace, const std::string& strLine);

    const std::string& Text() const { return m_strText; }
    const std::vector<ImportSkip>& Skips() const { return m_vecSkips; }
    std::size_t RecordCount() const { return m_nRecords; }

private:
    void AddRecord(const std::string& strPlace, const DictRecord& record);
    // Checks one line with the source reader's rules; strPlace names the entry.
    void AddChecked(const std::string& strPlace, const std::string& strLine);

    CSourceReader m_reader;
    std::string m_strText;
    std::string m_strLine;
    std::vector<ImportSkip> m_vecSkips;
    std::size_t m_nRecords;
};

// The readers: every offset, length and count checked against the bytes at hand.
// False with a reason naming the file and the place for damaged input ("x.idx:
// word 12 'SMITH': its text at 400, 90 bytes, lies past the end of x.dict (450
// bytes)"); then the writer's text must not be used.
// ifo, idx, dict: the three files (dict already inflated).
bool ReadStarDict(const ImportFile& ifo, const ImportFile& idx, const ImportFile& dict, CImportWriter& writer,
                  std::string& strReason);
// index, dict: dictd's two files (dict already inflated).
bool ReadDictd(const ImportFile& index, const ImportFile& dict, CImportWriter& writer,
               std::string& strReason);
// A TSV file: NAME TAB FIELD... per line; '#' lines and blank lines skipped.
bool ReadTsv(const ImportFile& tsv, CImportWriter& writer, std::string& strReason);

// dictd's base-64 number; false for an empty text, a character outside the
// alphabet, or a value beyond 2^60.
bool DecodeDictdNumber(const char* p, std::size_t nLength, uint64_t& nValue);

struct ImportOptions
{
    DictFormat m_format = DictFormat::StarDict;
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
