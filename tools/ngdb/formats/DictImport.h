// Import of other dictionary programs' files (StarDict, dictd, TSV) as glossary source text.
#pragma once

#include "tools/ngdb/build/SourceReader.h"
#include "tools/ngdb/formats/DictExport.h"
#include "tools/ngdb/formats/DictText.h"
#include "tools/ngdb/formats/Dictzip.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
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
//
// From the second batch on, the batches are checked and written by a thread of the
// writer's own while the caller reads the next entries: at most kBatchesQueued wait
// for it, and they are checked and written in the order they were made, so the
// output and the list of skips are the same as with one thread (and are, when no
// thread can be started: the batches are then checked by the caller's thread).
// Finish ends the thread; so does the destructor, dropping what still waits.
class CImportWriter
{
public:
    static constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
    static constexpr std::size_t kBatchesQueued = 2;

    // nBatchBytes: the size of a batch (tests make it small to have many); bThread
    // false: every batch checked by the caller's thread.
    explicit CImportWriter(std::size_t nBatchBytes = kBatchBytes, bool bThread = true);
    ~CImportWriter();
    CImportWriter(const CImportWriter&) = delete;
    CImportWriter& operator=(const CImportWriter&) = delete;

    // Writes the accepted lines to pFile (not owned) instead of keeping them in Text().
    void SetOutput(std::FILE* pFile) { m_pOut = pFile; }

    // A headword and its definition text (UTF-8), read with ParseDefinition.
    void AddDefinition(const ImportPlace& place, const std::string& strHeadword, const std::string& strText);
    // The same from spans of the caller's bytes, without a copy of them.
    void AddDefinition(const ImportPlace& place, TextSpan headword, TextSpan text);
    // One source line (UTF-8, without its LF), as a TSV file holds it.
    void AddSourceLine(const ImportPlace& place, const std::string& strLine);
    // Checks what is still waiting and ends the checking thread; the readers call it
    // at their end. Text(), Skips(), RecordCount() and OutputFailed() are complete
    // only after it. An exception of the thread (no memory) is thrown again here.
    void Finish();
    // Ends the checking thread, dropping what still waits: for a reader that failed.
    void Stop();

    const std::string& Text() const { return m_strText; }
    const std::vector<ImportSkip>& Skips() const { return m_vecSkips; }
    std::size_t RecordCount() const { return m_nRecords; }
    bool OutputFailed() const { return m_bOutputFailed; }

private:
    struct Pending
    {
        ImportPlace m_place;
        std::size_t m_nRecord;
        std::size_t m_nBegin;  // the line in the batch's text, without its LF
        std::size_t m_nEnd;
    };
    // Lines for the source reader, and the entries left out while they were made
    // (listed before the batch's own refusals, as they came first in the input).
    struct Batch
    {
        std::string m_strText;
        std::vector<Pending> m_vecPending;
        std::vector<ImportSkip> m_vecSkips;
    };
    // Takes the line appended to the batch from nBegin (without its LF), or takes it
    // back out and lists it as left out.
    void Queue(const ImportPlace& place, std::size_t nRecord, std::size_t nBegin);
    // The full batch to the checking thread (started the first time), or checked here.
    void HandOff();
    void CheckBatch(Batch& batch);
    void Emit(const char* pText, std::size_t nSize, std::size_t nLines);
    void RunChecks();

    // The caller's side: entries into lines.
    CDefinitionParser m_parser;
    Batch m_batch;
    std::size_t m_nBatchBytes;
    // The checking side (the thread, or the caller without one).
    CSourceReader m_reader;
    std::string m_strText;
    std::vector<ImportSkip> m_vecSkips;
    std::size_t m_nRecords;
    std::FILE* m_pOut;
    bool m_bOutputFailed;
    // Between them, under m_mutex.
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cvChanged;
    std::deque<Batch> m_queue;      // made, not yet checked
    std::vector<Batch> m_vecSpare;  // checked, their memory kept for new batches
    bool m_bThreadTried;
    bool m_bEnd;   // no more batches will come
    bool m_bStop;  // drop what waits and end (or the thread failed)
    std::exception_ptr m_pFailure;
};

// The text file of a dictionary as the readers see it: a span of bytes at hand,
// or a .dict.dz inflated as far as the entries read so far need.
class CImportText
{
public:
    explicit CImportText(const ImportFile& file) : m_file(file), m_pInflater(nullptr) {}
    // pInflater (not owned) has been started on the compressed file strName.
    CImportText(const std::string& strName, CGzipInflater* pInflater)
        : m_file{strName, nullptr, 0}, m_pInflater(pInflater)
    {
    }

    const std::string& Name() const { return m_file.m_strName; }
    // Points p at the nSize bytes from nOffset; false when the text does not hold
    // them. The pointer holds until the next call.
    bool Range(uint64_t nOffset, uint64_t nSize, const unsigned char*& p);
    // The size of the whole text (inflated to its end, or as far as it could be: an
    // import then fails with the inflater's reason).
    uint64_t Size();

private:
    ImportFile m_file;
    CGzipInflater* m_pInflater;
};

// The readers: every offset, length and count checked against the bytes at hand.
// False with a reason naming the file and the place for damaged input ("x.idx:
// word 12 'SMITH': its text at 400, 90 bytes, lies past the end of x.dict (450
// bytes)"); then the writer's text must not be used, and its thread has been
// stopped (Stop), so the files may go at once. A text inflated as it is read
// may end early when its .dict.dz is damaged: the caller then reports the
// inflater's reason (CGzipInflater::InflateAll) instead of the reader's.
// ifo, idx, dict: the three files.
bool ReadStarDict(const ImportFile& ifo, const ImportFile& idx, const ImportFile& dict, CImportWriter& writer,
                  std::string& strReason);
bool ReadStarDict(const ImportFile& ifo, const ImportFile& idx, CImportText& dict, CImportWriter& writer,
                  std::string& strReason);
// index, dict: dictd's two files.
bool ReadDictd(const ImportFile& index, const ImportFile& dict, CImportWriter& writer,
               std::string& strReason);
bool ReadDictd(const ImportFile& index, CImportText& dict, CImportWriter& writer, std::string& strReason);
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
