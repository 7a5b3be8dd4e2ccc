// Import of other dictionary programs' files (StarDict, dictd, TSV) as glossary source text.
#pragma once

#include "tools/ngdb/DictExport.h"
#include "tools/ngdb/DictText.h"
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

// Where an entry stands in its input; put into words only for a report.
struct ImportPlace
{
    const std::string* m_pFile;
    bool m_bWord;           // StarDict: "FILE: word N 'WORD'"; otherwise "FILE:N 'WORD'"
    std::size_t m_nNumber;  // the word's number or the line's, from 1
    std::string m_strWord;
};

// The place in words; nRecord (from 1) names one record of several.
std::string PlaceText(const ImportPlace& place, std::size_t nRecord = 0);

// Turns entries into source lines. Each record becomes NAME TAB FIELD... LF; a
// record that the source cannot hold (checked by CSourceReader, with the rules
// ngdb build applies: code page 1252, lengths, the viewer's limits) is left out
// and listed in Skips(), never dropped in silence. Records are checked in batches
// of about a megabyte, each read once by the source reader; a batch with a bad
// record is checked again line by line to find it.
class CImportWriter
{
public:
    CImportWriter();

    // Writes the accepted lines to pFile (not owned) instead of keeping them in Text().
    void SetOutput(std::FILE* pFile) { m_pOut = pFile; }

    // A headword and its definition text (UTF-8), read with ParseDefinition.
    void AddDefinition(const ImportPlace& place, const std::string& strHeadword, const std::string& strText);
    // The same from spans of the caller's bytes, without a copy of them.
    void AddDefinition(const ImportPlace& place, TextSpan headword, TextSpan text);
    // One source line (UTF-8, without its LF), as a TSV file holds it.
    void AddSourceLine(const ImportPlace& place, const std::string& strLine);
    // Checks what is still waiting; the readers call it at their end.
    void Finish();

    const std::string& Text() const { return m_strText; }
    const std::vector<ImportSkip>& Skips() const { return m_vecSkips; }
    std::size_t RecordCount() const { return m_nRecords; }
    bool OutputFailed() const { return m_bOutputFailed; }

private:
    struct Pending
    {
        ImportPlace m_place;
        std::size_t m_nRecord;
        std::size_t m_nBegin;  // the line in m_strBatch, without its LF
        std::size_t m_nEnd;
    };
    // Takes the line appended to m_strBatch from nBegin (without its LF), or takes it
    // back out and lists it as left out.
    void Queue(const ImportPlace& place, std::size_t nRecord, std::size_t nBegin);
    void CheckBatch();
    void Emit(const char* pText, std::size_t nSize, std::size_t nLines);

    CSourceReader m_reader;
    CDefinitionParser m_parser;
    std::string m_strBatch;
    std::vector<Pending> m_vecPending;
    std::string m_strText;
    std::vector<ImportSkip> m_vecSkips;
    std::size_t m_nRecords;
    std::FILE* m_pOut;
    bool m_bOutputFailed;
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
