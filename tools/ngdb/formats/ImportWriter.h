// The batch writer of an import: entries into source lines checked as ngdb build checks them, on a thread of its own, with the places of the entries left out.
#pragma once

#include "tools/ngdb/builder/SourceReader.h"
#include "tools/ngdb/formats/EntryLayout.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How the text of a definition is read: in the entry layout when it is in it (as
// our exports write it), else as one record of joined lines. Marked-up text is
// another program's (our exports write plain text): an empty line in it, from
// `<br><br>` or a paragraph, is never our record separator, so it is read in the
// layout only when its records are parted by lines of spaces, as our dictd export
// parts them and as a converter of that export keeps them.
enum class DefinitionReading
{
    LayoutOrPlain,
    MarkedUp,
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

// Turns entries into source lines. Each record becomes NAME TAB FIELD... LF (a
// name in small letters only put in capitals, as the glossary writes names); a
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

    // A headword and its definition text (UTF-8), read with ParseDefinition (or as
    // one record). A name that holds a TAB, CR or line feed, which a source line
    // cannot carry, is left out with that reason.
    void AddDefinition(const ImportPlace& place, const std::string& strHeadword, const std::string& strText,
                       DefinitionReading reading = DefinitionReading::LayoutOrPlain);
    // The same from spans of the caller's bytes, without a copy of them.
    void AddDefinition(const ImportPlace& place, TextSpan headword, TextSpan text,
                       DefinitionReading reading = DefinitionReading::LayoutOrPlain);
    // One source line (UTF-8, without its LF), as a TSV file holds it.
    void AddSourceLine(const ImportPlace& place, const std::string& strLine);
    // Before the first definition of an input that has variants (a StarDict .syn):
    // the keys of the names written are kept from then on, for the variants' checks.
    void ExpectVariants() { m_bKeepKeys = true; }
    // A variant (UTF-8) of the definition added last: written by Finish as a variant
    // line "VARIANT: see NAME" (NAME its first record's name), after every entry, when
    // that name was written and the variant has a key of its own (not a name's, not an
    // earlier variant's); otherwise left out and listed in Skips(). A variant with
    // its name's own key is found by that key already and is not written.
    void AddVariant(const ImportPlace& place, const std::string& strVariant);
    // The same for a variant of the name strName (UTF-8), given by the reader.
    void AddVariant(const ImportPlace& place, const std::string& strVariant, const std::string& strName);
    // The first record's name of the definition added last (UTF-8; "" when it had none).
    const std::string& LastName() const { return m_strLastName; }
    // A variant line of a source (UTF-8, "VARIANT[, VARIANT...]: see NAME"): its
    // variants as AddVariant's, of NAME. A line that is no sound variant line is left
    // out and listed with the source reader's reason.
    void AddVariantLine(const ImportPlace& place, const std::string& strLine);
    // Checks what is still waiting and ends the checking thread; the readers call it
    // at their end. Text(), Skips(), RecordCount() and OutputFailed() are complete
    // only after it. An exception of the thread (no memory) is thrown again here.
    void Finish();
    // Ends the checking thread, dropping what still waits: for a reader that failed.
    void Stop();

    const std::string& Text() const { return m_strText; }
    const std::vector<ImportSkip>& Skips() const { return m_vecSkips; }
    std::size_t RecordCount() const { return m_nRecords; }
    // Records whose name was written in small letters only, put in capitals
    // (AppendNameInCapitals); counted as they are added.
    std::size_t UpperCasedCount() const { return m_nUpperCased; }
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
    // The checked entries of the reader's last read: their keys, when kept.
    void KeepKeys();
    // The variant lines, once every entry is checked.
    void WriteVariants();

    struct PendingVariant
    {
        ImportPlace m_place;
        std::string m_strVariant;  // UTF-8
        std::string m_strName;     // the definition's first record's name, UTF-8; "" when it had none
    };

    // The caller's side: entries into lines.
    CDefinitionParser m_parser;
    std::string m_strLastName;  // the first record's name of the definition added last
    std::vector<PendingVariant> m_vecVariants;
    Batch m_batch;
    std::size_t m_nBatchBytes;
    std::size_t m_nUpperCased;
    // The checking side (the thread, or the caller without one).
    CSourceReader m_reader;
    std::string m_strText;
    std::vector<ImportSkip> m_vecSkips;
    std::size_t m_nRecords;
    bool m_bKeepKeys = false;
    // A name written: its key (NUL-filled) and the length of its first record's
    // answer without the name, for the answer of a variant.
    struct NameKey
    {
        std::array<char, kIndexKeySize> m_key;
        uint32_t m_nAnswerWithoutName;
        bool operator<(const NameKey& other) const { return m_key < other.m_key; }
    };
    std::vector<NameKey> m_vecKeys;  // of the names written (m_bKeepKeys), in the order written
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
