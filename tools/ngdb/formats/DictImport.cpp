// CImportWriter and the StarDict, dictd and TSV readers.
#include "tools/ngdb/formats/DictImport.h"

#include "base/Cp1252.h"
#include "base/Files.h"
#include "engine/RecordFormat.h"
#include "tools/ngdb/build/DbBuilder.h"
#include "tools/ngdb/build/Progress.h"
#include "tools/ngdb/build/SourceEntry.h"
#include "tools/ngdb/formats/Dictzip.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

namespace
{
// The search for a word's NUL covers at most this many bytes, so the longest word that passes has
// 255 bytes before it.
constexpr std::size_t kMaxStarDictWord = 256;  // StarDict's own bound on a word's bytes, NUL included

// For messages: a word of up to 64 bytes is shown whole, a longer one as its first 64 bytes and
// three dots, so a damaged input cannot fill the report with one huge word.
std::string QuotedWord(const std::string& strWord)
{
    return "'" + strWord.substr(0, 64) + (strWord.size() > 64 ? "...'" : "'");
}

// A newline is not among the characters stripped, as the callers pass single lines. Text that is
// blank throughout gives an empty string, which is how they recognise a blank line.
std::string Trimmed(const std::string& strText)
{
    const std::size_t nBegin = strText.find_first_not_of(" \t\r");
    if (nBegin == std::string::npos)
        return std::string();
    const std::size_t nEnd = strText.find_last_not_of(" \t\r");
    return strText.substr(nBegin, nEnd - nBegin + 1);
}

// Trimmed without a copy: the result points into the same bytes as its argument and is valid only
// as long as they are. Blank text gives a span of length 0.
TextSpan TrimmedSpan(TextSpan text)
{
    auto IsTrimmed = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::size_t nBegin = 0;
    std::size_t nEnd = text.m_n;
    while (nBegin < nEnd && IsTrimmed(text.m_p[nBegin]))
        ++nBegin;
    while (nEnd > nBegin && IsTrimmed(text.m_p[nEnd - 1]))
        --nEnd;
    return TextSpan{text.m_p + nBegin, nEnd - nBegin};
}

// Put together byte by byte, so p needs no alignment and the machine's own byte order does not
// matter: 00 00 01 02 gives 258. Up to 8 bytes fit, and the caller has checked that they are
// there.
uint64_t BigEndian(const unsigned char* p, std::size_t nBytes)
{
    uint64_t nValue = 0;
    for (std::size_t i = 0; i < nBytes; ++i)
        nValue = (nValue << 8) | p[i];
    return nValue;
}

// fnPlace is called only when the check fails, so the text that names the place is not built for
// the many entries that pass.
template <typename PlaceFunction>
bool CheckUtf8(const unsigned char* p, std::size_t n, PlaceFunction fnPlace, std::string& strReason)
{
    std::size_t nBadAt = 0;
    if (IsValidUtf8(p, n, nBadAt))
        return true;
    char szByte[8];
    std::snprintf(szByte, sizeof(szByte), "0x%02X", static_cast<unsigned>(p[nBadAt]));
    strReason = fnPlace() + ": invalid UTF-8 at byte " + std::to_string(nBadAt) + " (" + szByte + ")";
    return false;
}

// The .ifo's "key=value" lines after its magic line.
bool ReadIfo(const ImportFile& ifo, std::map<std::string, std::string>& mapValues, std::string& strReason)
{
    // Only the start of the first line is compared with the magic text. The loop below then begins
    // at the first newline; a file without one gives no values, which the caller refuses for want
    // of a version.
    const std::string strText(reinterpret_cast<const char*>(ifo.m_pData), ifo.m_nSize);
    static const std::string s_strMagic = "StarDict's dict ifo file";
    if (strText.compare(0, s_strMagic.size(), s_strMagic) != 0)
    {
        strReason = ifo.m_strName + ": not a StarDict .ifo (its first line is not \"" + s_strMagic + "\")";
        return false;
    }
    std::size_t nLine = 1;
    std::size_t nBegin = strText.find('\n');
    while (nBegin != std::string::npos && nBegin < strText.size())
    {
        // nBegin stands on the newline that ended the line before, so it steps over it first.
        // After a final newline this leaves an empty line at the end of the text, which is passed
        // over like any other blank one.
        ++nBegin;
        ++nLine;
        std::size_t nEnd = strText.find('\n', nBegin);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        std::string strLine = strText.substr(nBegin, nEnd - nBegin);
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        const std::size_t nEquals = strLine.find('=');
        // The key loses the blanks around it, the value keeps its own. A value may contain further
        // '=' signs, since the line is split at the first, and a key given twice keeps its last
        // value.
        if (nEquals != std::string::npos)
            mapValues[Trimmed(strLine.substr(0, nEquals))] = strLine.substr(nEquals + 1);
        else if (!Trimmed(strLine).empty())
        {
            strReason = ifo.m_strName + ":" + std::to_string(nLine) + ": not a key=value line";
            return false;
        }
        nBegin = nEnd;
    }
    return true;
}

// A decimal number of the .ifo, at most 2^53.
bool IfoNumber(const std::string& strValue, uint64_t& nValue)
{
    // The limit of 15 digits keeps the sum below 10^15, so the multiplication cannot overflow and
    // needs no check in the loop. An empty value, as a missing key gives, is refused here too.
    if (strValue.empty() || strValue.size() > 15)
        return false;
    nValue = 0;
    for (char c : strValue)
    {
        if (c < '0' || c > '9')
            return false;
        nValue = nValue * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// In StarDict small letters mark fields of text that end in a NUL; 'r' is the exception, a list of
// resource files rather than text to show.
bool IsTextType(char cType)
{
    return cType >= 'a' && cType <= 'z' && cType != 'r';
}

// The types whose text carries tags: Pango markup, HTML, XDXF and KingSoft's XML. They go through
// ReduceMarkup before they join the entry's text.
bool IsMarkupType(char cType)
{
    return cType == 'g' || cType == 'h' || cType == 'x' || cType == 'k';
}

// Appends one field to the entry's text. The newline goes between fields only when there is text
// already, so a dropped picture or an empty first field leaves no blank line at the start.
void AddField(char cType, const unsigned char* p, std::size_t n, std::string& strText)
{
    if (!IsTextType(cType))
        return;  // pictures, sounds, resource lists: nothing a glossary can hold
    std::string strField(reinterpret_cast<const char*>(p), n);
    if (IsMarkupType(cType))
        strField = ReduceMarkup(strField);
    if (!strText.empty())
        strText += '\n';
    strText += strField;
}

// The text of one entry's data: fields typed by strTypes (sametypesequence) or,
// without it, each preceded by its type.
template <typename PlaceFunction>
bool EntryText(const unsigned char* p, std::size_t n, const std::string& strTypes, PlaceFunction fnPlace,
               std::string& strText, std::string& strReason)
{
    strText.clear();
    std::size_t i = 0;
    std::size_t nField = 0;
    // Two layouts share this loop. With strTypes "tm" the data "abc NUL def" gives "abc" and
    // "def", joined by a newline; without strTypes each field starts with its own type byte and
    // the loop ends when the data does. The bound stops an entry of more than a million fields.
    for (int nGuard = 0; nGuard < 1 << 20; ++nGuard)
    {
        char cType = 0;
        // The last field of a sametypesequence has neither a NUL nor a size: it takes whatever
        // remains of the data. With a sequence of one type, that is the whole entry.
        const bool bLast = !strTypes.empty() && nField + 1 == strTypes.size();
        if (!strTypes.empty())
        {
            if (nField == strTypes.size())
                return true;
            cType = strTypes[nField];
        }
        else
        {
            if (i == n)
                return true;
            cType = static_cast<char>(p[i++]);
        }
        ++nField;
        if (bLast)
        {
            AddField(cType, p + i, n - i, strText);
            return true;
        }
        // A small letter: the field runs to its NUL, which must lie within this entry's data. The
        // search is bounded by n - i so that it cannot run on into the next entry's text.
        if (cType >= 'a' && cType <= 'z')
        {
            const void* pNul = std::memchr(p + i, 0, n - i);
            if (pNul == nullptr)
            {
                strReason = fnPlace() + ": field " + std::to_string(nField) + " (type '" + cType +
                            "') has no NUL before the end of its data";
                return false;
            }
            const std::size_t nLength =
                static_cast<std::size_t>(static_cast<const unsigned char*>(pNul) - (p + i));
            AddField(cType, p + i, nLength, strText);
            i += nLength + 1;
        }
        else if (cType >= 'A' && cType <= 'Z')
        {
            // A capital letter: four bytes of size, then that many bytes of data, which are
            // stepped over. The test for four bytes comes first because n - i - 4 would wrap round
            // to a huge number without it.
            if (n - i < 4 || BigEndian(p + i, 4) > n - i - 4)
            {
                strReason = fnPlace() + ": field " + std::to_string(nField) + " (type '" + cType +
                            "') is longer than its data";
                return false;
            }
            i += 4 + static_cast<std::size_t>(BigEndian(p + i, 4));
        }
        else
        {
            strReason = fnPlace() + ": field " + std::to_string(nField) + " has an unknown type byte";
            return false;
        }
    }
    strReason = fnPlace() + ": too many fields";
    return false;
}

// A whole input file, in memory that is cheap to touch for the first time and is
// not cleared before it is read into.
struct InputBytes
{
    CLargeBuffer m_buffer;
    std::size_t m_nSize = 0;

    const unsigned char* Data() const { return m_buffer.Data(); }
    std::size_t Size() const { return m_nSize; }
};

bool ReadWhole(const std::filesystem::path& path, InputBytes& bytes, std::FILE* pErr)
{
    std::string strReason;
    // An empty reason after a failure is taken to mean that the buffer could not be had, and the
    // message says so.
    if (ReadFileIntoLargeBuffer(path, bytes.m_buffer, bytes.m_nSize, strReason))
        return true;
    if (strReason.empty())
        strReason = "not enough memory to read it";
    std::fprintf(pErr, "%s: %s\n", PathToUtf8(path).c_str(), strReason.c_str());
    return false;
}

// The text file beside strBase: ".dict.dz", inflated as its entries are read, or ".dict".
class CImportTextFile
{
public:
    CImportTextFile() : m_bCompressed(false) {}

    // Reads the file (and the start of a .dict.dz); false after a message on pErr.
    bool Open(const std::string& strBase, std::FILE* pErr)
    {
        // The compressed file is preferred when both forms lie beside the base. The text object
        // made here points at this object's own m_inflater or m_bytes, so this object has to
        // outlive its use and stay where it is.
        const std::filesystem::path pathDz = PathFromUtf8(strBase + ".dict.dz");
        if (IsFile(pathDz))
        {
            m_strName = PathToUtf8(pathDz);
            m_bCompressed = true;
            std::string strReason;
            if (!ReadWhole(pathDz, m_bytes, pErr))
                return false;
            // The inflater is given the compressed bytes by pointer, which is why they stay in
            // m_bytes beside it instead of in a local buffer.
            if (!m_inflater.Start(m_bytes.Data(), m_bytes.Size(), strReason))
            {
                std::fprintf(pErr, "%s: %s\n", m_strName.c_str(), strReason.c_str());
                return false;
            }
            m_pText = std::make_unique<CImportText>(m_strName, &m_inflater);
            return true;
        }
        const std::filesystem::path pathDict = PathFromUtf8(strBase + ".dict");
        m_strName = PathToUtf8(pathDict);
        if (!IsFile(pathDict))
        {
            std::fprintf(pErr, "%s: no %s.dict.dz or %s.dict beside it\n", strBase.c_str(), strBase.c_str(),
                         strBase.c_str());
            return false;
        }
        if (!ReadWhole(pathDict, m_bytes, pErr))
            return false;
        m_pText = std::make_unique<CImportText>(ImportFile{m_strName, m_bytes.Data(), m_bytes.Size()});
        return true;
    }

    // To be called only after Open has returned true; before that there is no text object to refer
    // to.
    CImportText& Text() { return *m_pText; }

    // A .dict.dz inflated to its end, whatever the reader needed of it: false after a
    // message when it is damaged, which then is the import's failure (as when the
    // whole file was inflated before its entries were read).
    bool Complete(std::FILE* pErr)
    {
        std::string strReason;
        // An uncompressed text, or an object that was never opened (as in a TSV import), has
        // nothing to inflate and passes at once.
        if (!m_bCompressed || m_inflater.InflateAll(strReason))
            return true;
        std::fprintf(pErr, "%s: %s\n", m_strName.c_str(), strReason.c_str());
        return false;
    }

private:
    std::string m_strName;
    // Members go in reverse order of declaration: first the text, then the inflater it reads
    // through, then the bytes below them. Keep this order when adding members.
    InputBytes m_bytes;
    bool m_bCompressed;
    CGzipInflater m_inflater;
    std::unique_ptr<CImportText> m_pText;
};

// A word as dictd's index holds it when the database is not "allchars": small
// letters, without the ASCII characters that are neither letters, digits nor spaces.
std::string FoldedWord(const std::string& strWord)
{
    std::string strOut;
    for (char c : LowerCaseUtf8(strWord))
    {
        const unsigned char n = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are kept as they are, so letters beyond ASCII survive whole. "O'Hara"
        // gives "ohara", and so does "O-HARA".
        if (n >= 0x80 || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ')
            strOut += c;
    }
    return strOut;
}

// FoldedWord(left) == FoldedWord(right), without the copies when both are ASCII.
bool FoldedEqual(TextSpan left, TextSpan right)
{
    const auto IsAscii = [](TextSpan text)
    {
        for (std::size_t i = 0; i < text.m_n; ++i)
        {
            if (static_cast<unsigned char>(text.m_p[i]) >= 0x80)
                return false;
        }
        return true;
    };
    // One byte beyond ASCII on either side sends both through FoldedWord, because the small form
    // of such letters needs LowerCaseUtf8 and cannot be had byte by byte.
    if (!IsAscii(left) || !IsAscii(right))
        return FoldedWord(std::string(left.m_p, left.m_n)) == FoldedWord(std::string(right.m_p, right.m_n));
    // ASCII: small letters, digits and spaces kept, the rest dropped.
    const auto Next = [](TextSpan text, std::size_t& i) -> int
    {
        for (; i < text.m_n; ++i)
        {
            char c = text.m_p[i];
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ')
            {
                ++i;
                return c;
            }
        }
        return -1;
    };
    // Both texts are walked in step. For "O'Hara" and "ohara" the left side skips the apostrophe
    // and then yields 'h' against 'h'. Two ends reached together (-1 and -1) mean equal; one end
    // against a character counts as a difference.
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;)
    {
        const int a = Next(left, i);
        const int b = Next(right, j);
        if (a != b)
            return false;
        if (a < 0)
            return true;
    }
}

// "x/names.ifo" without ".ifo" is "x/names". A path that lacks the suffix, has it in other
// capitals, or consists of nothing else comes back unchanged.
std::string WithoutSuffix(const std::string& strPath, const std::string& strSuffix)
{
    if (strPath.size() > strSuffix.size() &&
        strPath.compare(strPath.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0)
        return strPath.substr(0, strPath.size() - strSuffix.size());
    return strPath;
}
}  // namespace

// Gives for example "names.idx: word 3 'Abel' record 2" for an index of words and "names.tsv:12
// 'Abel'" for a file of lines. nRecord counts from 1; 0 means that the entry has just one record,
// and the number is left out.
std::string PlaceText(const ImportPlace& place, std::size_t nRecord)
{
    std::string strText =
        *place.m_pFile + (place.m_bWord ? ": word " : ":") + std::to_string(place.m_nNumber);
    if (!place.m_strWord.empty() || place.m_bWord)
        strText += " " + QuotedWord(place.m_strWord);
    if (nRecord > 0)
        strText += " record " + std::to_string(nRecord);
    return strText;
}

// With bThread false the thread counts as already tried, so HandOff does not start one and the
// batches are checked in the caller's thread.
CImportWriter::CImportWriter(std::size_t nBatchBytes, bool bThread)
    : m_nBatchBytes(nBatchBytes), m_reader(kDefaultRecordSize), m_nRecords(0), m_pOut(nullptr),
      m_bOutputFailed(false), m_bThreadTried(!bThread), m_bEnd(false), m_bStop(false)
{
}

// A std::thread destroyed while still joinable ends the program, so the thread is stopped and
// joined before the members go, whichever way the import ended.
CImportWriter::~CImportWriter()
{
    Stop();
}

// Ends the thread without waiting for the queue: the batch in hand is finished, those still queued
// are dropped. Without a thread, or after a first call or Finish has joined it, this does nothing.
void CImportWriter::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        // The flag is set under the mutex so that it cannot slip in between a waiter's test of its
        // condition and its sleep, which would lose the wake-up and leave the join waiting.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_cvChanged.notify_all();
    m_thread.join();
}

void CImportWriter::AddDefinition(const ImportPlace& place, const std::string& strHeadword,
                                  const std::string& strText)
{
    AddDefinition(place, TextSpan{strHeadword.data(), strHeadword.size()},
                  TextSpan{strText.data(), strText.size()});
}

// Splits one definition into records and queues one source line for each. The bytes are copied
// into the batch before this returns, so the caller may reuse or free headword and text
// afterwards.
void CImportWriter::AddDefinition(const ImportPlace& place, TextSpan headword, TextSpan text)
{
    m_parser.Parse(text.m_p, text.m_n, headword);
    const std::vector<DictRecordSpan>& vecRecords = m_parser.Records();
    for (std::size_t r = 0; r < vecRecords.size(); ++r)
    {
        const DictRecordSpan& record = vecRecords[r];
        // The record's number appears in messages only when the entry has several: one record
        // gives 0, three give 1, 2 and 3.
        const std::size_t nRecord = vecRecords.size() == 1 ? 0 : r + 1;
        const TextSpan name = TrimmedSpan(record.m_name);
        // Refused here, before any of the line has been written, so there is nothing to take back
        // from the batch. The other records of the same definition still go in.
        if (name.m_n == 0)
        {
            m_batch.m_vecSkips.push_back(ImportSkip{PlaceText(place, nRecord), "empty name"});
            continue;
        }
        // The line NAME TAB FIELD... goes straight into the batch.
        std::string& strBatch = m_batch.m_strText;
        const std::size_t nBegin = strBatch.size();
        strBatch.append(name.m_p, name.m_n);
        for (std::size_t f = 0; f < record.m_nFieldCount; ++f)
        {
            const TextSpan& field = m_parser.Fields()[record.m_nFirstField + f];
            strBatch += '\t';
            strBatch.append(field.m_p, field.m_n);
        }
        Queue(place, nRecord, nBegin);
    }
}

void CImportWriter::AddSourceLine(const ImportPlace& place, const std::string& strLine)
{
    // The word for messages is the line up to its first tab, or the whole line when it has none. A
    // copy of the place is changed, as the caller's is const.
    ImportPlace named = place;
    named.m_strWord = strLine.substr(0, strLine.find('\t'));
    const std::size_t nBegin = m_batch.m_strText.size();
    m_batch.m_strText += strLine;
    Queue(named, 0, nBegin);
}

// Takes the line that the caller has just appended to the batch, from nBegin to its end. It either
// becomes a pending line with a newline after it or is cut off again and reported as a skip. The
// batch may be handed off before this returns, so positions in it must not be kept across the
// call.
void CImportWriter::Queue(const ImportPlace& place, std::size_t nRecord, std::size_t nBegin)
{
    std::string& strBatch = m_batch.m_strText;
    const char* pLine = strBatch.data() + nBegin;
    const std::size_t nLength = strBatch.size() - nBegin;
    const char* pszRefusal = nullptr;
    // The reader would take such a line for a comment and give no entry, so it is refused here
    // with a reason that tells the user more.
    if (nLength > 0 && pLine[0] == kCommentMark)
        pszRefusal = "the name begins with '#', which marks a comment line";
    // The source reader drops a byte order mark at the start of what it reads, and
    // each batch (or, after a refusal, each line) is read on its own: a line that
    // begins with one would pass here and be refused by ngdb build in the file.
    else if (nLength >= 3 && std::memcmp(pLine, kUtf8ByteOrderMark, 3) == 0)
        pszRefusal =
            "the name begins with U+FEFF (a byte order mark), which cannot be written in code page 1252";
    if (pszRefusal != nullptr)
    {
        strBatch.resize(nBegin);
        m_batch.m_vecSkips.push_back(ImportSkip{PlaceText(place, nRecord), pszRefusal});
        return;
    }
    // The end is noted before the newline is added, so a pending range covers the line alone;
    // CheckBatch counts the newline in again when it writes the line.
    m_batch.m_vecPending.push_back(Pending{place, nRecord, nBegin, strBatch.size()});
    strBatch += '\n';
    if (strBatch.size() >= m_nBatchBytes)
        HandOff();
}

// Passes the batch to the checking thread, or checks it on the spot when there is none, and leaves
// m_batch empty for the next lines. The thread is started at the first full batch, so an input
// smaller than one batch is handled without it.
void CImportWriter::HandOff()
{
    if (!m_bThreadTried)
    {
        // Set before the attempt, so that a system that refuses a thread is asked once and not
        // again for each batch.
        m_bThreadTried = true;
        try
        {
            m_thread = std::thread(&CImportWriter::RunChecks, this);
        }
        catch (const std::system_error&)
        {
            // No thread to be had: the batches are checked by this one.
        }
    }
    if (!m_thread.joinable())
    {
        CheckBatch(m_batch);
        return;
    }
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Waits while the queue is full, which bounds the memory held when reading outruns
        // checking. The wait ends on m_bStop as well; otherwise a failed thread would leave this
        // one waiting for room that nobody makes.
        m_cvChanged.wait(lock, [this] { return m_bStop || m_queue.size() < kBatchesQueued; });
        if (!m_bStop)
        {
            m_queue.push_back(std::move(m_batch));
            m_batch = Batch();
            // A batch that the thread has finished with is taken back when there is one, so that
            // its buffers can be filled again instead of being allocated anew.
            if (!m_vecSpare.empty())
            {
                m_batch = std::move(m_vecSpare.back());
                m_vecSpare.pop_back();
            }
        }
        // Stopped: the thread failed, and Finish passes its failure on; the batch is dropped.
    }
    m_cvChanged.notify_all();
    m_batch.m_strText.clear();
    m_batch.m_vecPending.clear();
    m_batch.m_vecSkips.clear();
}

// The checking thread. While it runs, m_reader, m_vecSkips, m_strText, m_nRecords and the output
// belong to it and are used without a lock; the mutex guards the queue, the spare batches, the
// flags and the failure. The caller reads the results after Finish has joined it. One thread
// taking batches from the front keeps the records in input order.
void CImportWriter::RunChecks()
{
    try
    {
        for (;;)
        {
            Batch batch;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_cvChanged.wait(lock, [this] { return m_bStop || m_bEnd || !m_queue.empty(); });
                // m_bEnd alone does not end the loop: batches still queued are checked first, and
                // the thread leaves once the queue is empty. m_bStop ends it at once, with batches
                // left behind.
                if (m_bStop || m_queue.empty())
                    return;  // stopped, or at the end with every batch checked
                batch = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // Wakes a HandOff that waits for room. The check itself runs outside the lock, so the
            // reading thread can go on queueing meanwhile.
            m_cvChanged.notify_all();
            CheckBatch(batch);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_vecSpare.push_back(std::move(batch));
        }
    }
    catch (...)
    {
        // Kept for Finish, which throws it again in the caller's thread.
        {
            // An exception that left the thread's function would end the program. It is stored
            // instead, and m_bStop releases a HandOff waiting for room and makes later ones drop
            // their batches.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pFailure = std::current_exception();
            m_bStop = true;
        }
        m_cvChanged.notify_all();
    }
}

void CImportWriter::Emit(const char* pText, std::size_t nSize, std::size_t nLines)
{
    // The count goes up even when the write fails; a failed write is remembered in m_bOutputFailed
    // and stays set, so the caller can ask once at the end.
    m_nRecords += nLines;
    if (m_pOut == nullptr)
        m_strText.append(pText, nSize);
    else if (std::fwrite(pText, 1, nSize, m_pOut) != nSize)
        m_bOutputFailed = true;
}

// Sorts a batch into lines to write and skips to report. The skips found while queueing come
// first, then the lines the reader refuses, so within one batch the reports need not follow the
// order of the input.
void CImportWriter::CheckBatch(Batch& batch)
{
    m_vecSkips.insert(m_vecSkips.end(), std::make_move_iterator(batch.m_vecSkips.begin()),
                      std::make_move_iterator(batch.m_vecSkips.end()));
    batch.m_vecSkips.clear();
    if (!batch.m_vecPending.empty())
    {
        const std::string& strBatch = batch.m_strText;
        const unsigned char* pBatch = reinterpret_cast<const unsigned char*>(strBatch.data());
        // The usual case: the whole batch is read in one go and written as it stands. The count
        // must match too, since a line could pass without a problem and still give no entry, or
        // more than one.
        if (m_reader.ReadBytes(pBatch, strBatch.size()) &&
            m_reader.Entries().size() == batch.m_vecPending.size())
            Emit(strBatch.data(), strBatch.size(), batch.m_vecPending.size());
        else
        {
            // Something in the batch was refused, so each line is read alone to find which. With
            // three lines of which the second is bad, the first and third are still written and
            // the second is reported with the reader's first reason.
            for (const Pending& pending : batch.m_vecPending)
            {
                const std::size_t nLength = pending.m_nEnd - pending.m_nBegin;
                // The reader sees the line without its newline; the output gets nLength + 1 bytes,
                // which brings in the newline that Queue put after it.
                if (m_reader.ReadBytes(pBatch + pending.m_nBegin, nLength) && m_reader.Entries().size() == 1)
                    Emit(strBatch.data() + pending.m_nBegin, nLength + 1, 1);
                else
                    m_vecSkips.push_back(ImportSkip{PlaceText(pending.m_place, pending.m_nRecord),
                                                    m_reader.Problems().empty()
                                                        ? "not an entry line"
                                                        : m_reader.Problems().front().m_strReason});
            }
        }
    }
    batch.m_strText.clear();
    batch.m_vecPending.clear();
}

// Must be called once after the last line: until then the last batch is unchecked, and the
// records, skips and text are incomplete. Throws again, in the caller's thread, whatever ended the
// checking thread.
void CImportWriter::Finish()
{
    if (!m_thread.joinable())
    {
        CheckBatch(m_batch);
        return;
    }
    HandOff();  // the last batch, with at least its skips
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set after the last batch has been queued. The other way round, the thread could find the
        // end flag with an empty queue and leave before that batch arrived.
        m_bEnd = true;
    }
    m_cvChanged.notify_all();
    m_thread.join();
    std::exception_ptr pFailure;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(pFailure, m_pFailure);
    }
    if (pFailure)
        std::rethrow_exception(pFailure);
}

// The size of the inflated text, not of the compressed file. For a compressed text this inflates
// everything that is left, so the readers ask for it only when composing an error message.
uint64_t CImportText::Size()
{
    if (m_pInflater == nullptr)
        return m_file.m_nSize;
    std::string strReason;
    m_pInflater->InflateAll(strReason);  // a failure is the caller's to report
    return m_pInflater->Size();
}

// Gives a pointer to nSize bytes at nOffset, inflating no further than their end. False when the
// text is shorter than that, including when a damaged .dict.dz stopped inflating early;
// CImportTextFile::Complete tells the two cases apart.
bool CImportText::Range(uint64_t nOffset, uint64_t nSize, const unsigned char*& p)
{
    const unsigned char* pData = m_file.m_pData;
    uint64_t nHave = m_file.m_nSize;
    if (m_pInflater != nullptr)
    {
        // Offset and size come from the index file and may be anything. A sum that would wrap
        // round is not passed on; the test below then refuses the range.
        if (nSize <= UINT64_MAX - nOffset)
            m_pInflater->InflateTo(nOffset + nSize);
        pData = m_pInflater->Data();
        nHave = m_pInflater->Size();
    }
    // Written with a subtraction so that it cannot overflow: of 100 bytes, offset 90 with size 10
    // passes and with size 11 does not. An empty range at the very end is allowed.
    if (nOffset > nHave || nSize > nHave - nOffset)
        return false;
    p = pData + nOffset;
    return true;
}

bool DecodeDictdNumber(const char* p, std::size_t nLength, uint64_t& nValue)
{
    // Ten digits of six bits make 60 bits, so the shifts below cannot push anything out of the
    // 64-bit value.
    if (nLength == 0 || nLength > 10)
        return false;
    nValue = 0;
    for (std::size_t i = 0; i < nLength; ++i)
    {
        const char c = p[i];
        int nDigit = -1;
        if (c >= 'A' && c <= 'Z')
            nDigit = c - 'A';
        else if (c >= 'a' && c <= 'z')
            nDigit = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            nDigit = c - '0' + 52;
        else if (c == '+')
            nDigit = 62;
        else if (c == '/')
            nDigit = 63;
        if (nDigit < 0)
            return false;
        // Each digit moves the earlier ones up by six bits: "BQ" is 1 * 64 + 16 = 80.
        nValue = (nValue << 6) | static_cast<uint64_t>(nDigit);
    }
    return true;
}

namespace
{
bool ReadStarDictEntries(const ImportFile& ifo, const ImportFile& idx, CImportText& dict,
                         CImportWriter& writer, std::string& strReason)
{
    std::map<std::string, std::string> mapValues;
    if (!ReadIfo(ifo, mapValues, strReason))
        return false;
    // operator[] gives an empty string for a key that is not there, so a missing version is
    // refused by the same test as a wrong one.
    const std::string strVersion = mapValues["version"];
    if (strVersion != "2.4.2" && strVersion != "3.0.0")
    {
        strReason = ifo.m_strName + ": version '" + strVersion + "' is neither 2.4.2 nor 3.0.0";
        return false;
    }
    uint64_t nWordCount = 0;
    uint64_t nIdxSize = 0;
    if (!IfoNumber(mapValues["wordcount"], nWordCount) || !IfoNumber(mapValues["idxfilesize"], nIdxSize))
    {
        strReason = ifo.m_strName + ": wordcount and idxfilesize must be numbers";
        return false;
    }
    // An index of another size than the .ifo states is cut short or belongs to another dictionary,
    // so it is refused before any entry is read.
    if (nIdxSize != idx.m_nSize)
    {
        strReason = ifo.m_strName + ": idxfilesize is " + std::to_string(nIdxSize) + ", but " +
                    idx.m_strName + " has " + std::to_string(idx.m_nSize) + " bytes";
        return false;
    }
    std::size_t nOffsetBytes = 4;
    // Asked with count, because here a missing key is allowed and means 32-bit offsets, while a
    // key that is present must have a permitted value.
    if (mapValues.count("idxoffsetbits") > 0)
    {
        const std::string& strBits = mapValues["idxoffsetbits"];
        if (strBits != "32" && !(strBits == "64" && strVersion == "3.0.0"))
        {
            strReason =
                ifo.m_strName + ": idxoffsetbits '" + strBits + "' is not 32 (or 64 in version 3.0.0)";
            return false;
        }
        nOffsetBytes = strBits == "64" ? 8 : 4;
    }
    // Empty when the .ifo has no such key; EntryText then expects a type byte before each field.
    const std::string strTypes = mapValues["sametypesequence"];
    std::size_t i = 0;
    uint64_t nWord = 0;
    std::string strPrevious;
    std::string strText;
    // Each round reads one index entry: the word, its NUL, the offset in nOffsetBytes and the size
    // in 4 bytes. "Abel" with 32-bit offsets takes 4 + 1 + 4 + 4 = 13 bytes.
    while (i < idx.m_nSize)
    {
        const std::size_t nSearch = std::min(kMaxStarDictWord, idx.m_nSize - i);
        const void* pNul = std::memchr(idx.m_pData + i, 0, nSearch);
        // Reads i and nWord at the time of the call, so it names the current entry only until they
        // are moved on below; after that, Place takes over.
        auto At = [&]() {
            return idx.m_strName + ": word " + std::to_string(nWord + 1) + " (byte " + std::to_string(i) +
                   ")";
        };
        // Catches both a word without a NUL within the limit and an entry whose numbers would run
        // past the end of the index, so the reads below need no checks of their own.
        if (pNul == nullptr ||
            static_cast<std::size_t>(static_cast<const unsigned char*>(pNul) - idx.m_pData) + 1 +
                    nOffsetBytes + 4 >
                idx.m_nSize)
        {
            strReason =
                At() + ": the entry is cut short (a word of at most 255 bytes, its NUL, offset and size)";
            return false;
        }
        const std::size_t nWordLength =
            static_cast<std::size_t>(static_cast<const unsigned char*>(pNul) - (idx.m_pData + i));
        const std::string strWord(reinterpret_cast<const char*>(idx.m_pData + i), nWordLength);
        if (!CheckUtf8(idx.m_pData + i, nWordLength, At, strReason))
            return false;
        const ImportPlace place{&idx.m_strName, true, static_cast<std::size_t>(nWord + 1), strWord};
        auto Place = [&]() { return PlaceText(place); };
        i += nWordLength + 1;
        const uint64_t nOffset = BigEndian(idx.m_pData + i, nOffsetBytes);
        const uint64_t nSize = BigEndian(idx.m_pData + i + nOffsetBytes, 4);
        i += nOffsetBytes + 4;
        const unsigned char* pEntry = nullptr;
        if (!dict.Range(nOffset, nSize, pEntry))
        {
            strReason = Place() + ": its text at " + std::to_string(nOffset) + ", " + std::to_string(nSize) +
                        " bytes, lies past the end of " + dict.Name() + " (" + std::to_string(dict.Size()) +
                        " bytes)";
            return false;
        }
        // Equal words may follow each other, as a dictionary can have several entries for one
        // word; only a step backwards is refused.
        if (nWord > 0 && CompareStarDictWords(strPrevious, strWord) > 0)
        {
            strReason = Place() + ": out of order (after " + QuotedWord(strPrevious) +
                        "; StarDict readers search an .idx in ASCII order without case)";
            return false;
        }
        ++nWord;
        // Stops at the first word beyond the stated count instead of reading on; the test after
        // the loop catches an index with too few.
        if (nWord > nWordCount)
        {
            strReason = ifo.m_strName + ": wordcount is " + std::to_string(nWordCount) + ", but " +
                        idx.m_strName + " holds more words";
            return false;
        }
        // The UTF-8 check runs on the joined text, after markup has been reduced and pictures and
        // sounds dropped, so the bytes of those need not be UTF-8.
        if (!EntryText(pEntry, static_cast<std::size_t>(nSize), strTypes, Place, strText, strReason) ||
            !CheckUtf8(
                reinterpret_cast<const unsigned char*>(strText.data()), strText.size(),
                [&]() { return Place() + " text"; }, strReason))
            return false;
        writer.AddDefinition(place, strWord, strText);
        strPrevious = strWord;
    }
    if (nWord != nWordCount)
    {
        strReason = ifo.m_strName + ": wordcount is " + std::to_string(nWordCount) + ", but " +
                    idx.m_strName + " holds " + std::to_string(nWord) + " words";
        return false;
    }
    // Reached only when the whole index has been read and agrees with the .ifo. On the failures
    // above, ReadStarDict stops the writer instead.
    writer.Finish();
    return true;
}

bool ReadDictdEntries(const ImportFile& index, CImportText& dict, CImportWriter& writer,
                      std::string& strReason)
{
    std::size_t nBegin = 0;
    std::size_t nLine = 0;
    // One place object serves the whole file: its number and word are set anew for each line, and
    // Place reads them when called. The writer keeps its own copy with each queued line.
    ImportPlace place{&index.m_strName, false, 0, std::string()};
    auto Place = [&]() { return PlaceText(place); };
    while (nBegin < index.m_nSize)
    {
        ++nLine;
        const char* pLine = reinterpret_cast<const char*>(index.m_pData) + nBegin;
        const void* pEnd = std::memchr(pLine, '\n', index.m_nSize - nBegin);
        const std::size_t nLength = pEnd == nullptr
                                        ? index.m_nSize - nBegin
                                        : static_cast<std::size_t>(static_cast<const char*>(pEnd) - pLine);
        // After a last line without a newline this goes one past the size, which ends the loop
        // just as well. A newline at the very end does not produce an extra empty line.
        nBegin += nLength + 1;
        auto At = [&]() { return index.m_strName + ":" + std::to_string(nLine); };
        if (!CheckUtf8(reinterpret_cast<const unsigned char*>(pLine), nLength, At, strReason))
            return false;
        // WORD TAB OFFSET TAB LENGTH [TAB NAME]
        TextSpan aColumns[4];
        std::size_t nColumns = 0;
        std::size_t nColumnAt = 0;
        for (;;)
        {
            const void* pTab = std::memchr(pLine + nColumnAt, '\t', nLength - nColumnAt);
            const std::size_t nColumnEnd =
                pTab == nullptr ? nLength : static_cast<std::size_t>(static_cast<const char*>(pTab) - pLine);
            // A fourth column that ends in a tab brings the loop round once more; the count is
            // then set to 5, one more than the array holds, so that the test below refuses the
            // line.
            if (nColumns == 4)
            {
                nColumns = 5;
                break;
            }
            aColumns[nColumns++] = TextSpan{pLine + nColumnAt, nColumnEnd - nColumnAt};
            if (pTab == nullptr)
                break;
            nColumnAt = nColumnEnd + 1;
        }
        // A blank line has one column and is refused here as well.
        if (nColumns < 3 || nColumns > 4)
        {
            strReason = At() + ": not WORD<TAB>OFFSET<TAB>LENGTH";
            return false;
        }
        const TextSpan word = aColumns[0];
        place.m_nNumber = nLine;
        place.m_strWord.assign(word.m_p, word.m_n);
        uint64_t nOffset = 0;
        uint64_t nSize = 0;
        // Column 1 is the offset and column 2 the length; both are decoded by the same call, into
        // the variable that belongs to the column.
        for (int n = 1; n <= 2; ++n)
        {
            if (!DecodeDictdNumber(aColumns[n].m_p, aColumns[n].m_n, n == 1 ? nOffset : nSize))
            {
                strReason = Place() + ": " + QuotedWord(std::string(aColumns[n].m_p, aColumns[n].m_n)) +
                            " is not a base-64 number (A-Z a-z 0-9 + /)";
                return false;
            }
        }
        const unsigned char* pBytes = nullptr;
        if (!dict.Range(nOffset, nSize, pBytes))
        {
            strReason = Place() + ": its text at " + std::to_string(nOffset) + ", " + std::to_string(nSize) +
                        " bytes, lies past the end of " + dict.Name() + " (" + std::to_string(dict.Size()) +
                        " bytes)";
            return false;
        }
        // Compared by prefix, so "00-database-short" and "00databaseinfo" both match. Their ranges
        // have been checked above, but their text is not read and need not be UTF-8.
        if (place.m_strWord.compare(0, 11, "00-database") == 0 ||
            place.m_strWord.compare(0, 10, "00database") == 0)
            continue;  // the database's own entries: name, info, url, flags
        const char* pData = reinterpret_cast<const char*>(pBytes);
        if (!CheckUtf8(
                reinterpret_cast<const unsigned char*>(pData), static_cast<std::size_t>(nSize),
                [&]() { return Place() + " text"; }, strReason))
            return false;
        TextSpan text{pData, static_cast<std::size_t>(nSize)};
        // The text begins with the headword as written when its first line is the
        // word in other capitals (or, in a database that is not "allchars", the word
        // with its punctuation).
        TextSpan name = nColumns == 4 ? aColumns[3] : word;
        const void* pFirstEnd = text.m_n > 0 ? std::memchr(text.m_p, '\n', text.m_n) : nullptr;
        const std::size_t nFirstLength =
            pFirstEnd == nullptr ? text.m_n
                                 : static_cast<std::size_t>(static_cast<const char*>(pFirstEnd) - text.m_p);
        const TextSpan first = TrimmedSpan(TextSpan{text.m_p, nFirstLength});
        // With the index word "ohara" and a text of "O'Hara", newline, "Irish", the name becomes
        // "O'Hara" and the text "Irish". A first line that does not match is part of the
        // definition and stays in it. A text of nothing but the headword leaves an empty
        // definition.
        if (first.m_n > 0 && (EqualLowerCase(first, TrimmedSpan(name)) || FoldedEqual(first, name)))
        {
            name = first;
            text = pFirstEnd == nullptr ? TextSpan{text.m_p + text.m_n, 0}
                                        : TextSpan{text.m_p + nFirstLength + 1, text.m_n - nFirstLength - 1};
        }
        // Takes off the one newline that ends the entry; further ones before it are left to the
        // parser.
        if (text.m_n > 0 && text.m_p[text.m_n - 1] == '\n')
            --text.m_n;
        writer.AddDefinition(place, name, text);
    }
    writer.Finish();
    return true;
}

bool ReadTsvLines(const ImportFile& tsv, CImportWriter& writer, std::string& strReason)
{
    std::size_t nBegin = 0;
    std::size_t nLine = 0;
    // A byte order mark is allowed at the start of the file and stepped over; left in place, it
    // would become part of the first name and have that line refused.
    if (tsv.m_nSize >= 3 && std::memcmp(tsv.m_pData, kUtf8ByteOrderMark, 3) == 0)
        nBegin = 3;
    while (nBegin < tsv.m_nSize)
    {
        ++nLine;
        const unsigned char* pLine = tsv.m_pData + nBegin;
        const void* pEnd = std::memchr(pLine, '\n', tsv.m_nSize - nBegin);
        std::size_t nLength = pEnd == nullptr
                                  ? tsv.m_nSize - nBegin
                                  : static_cast<std::size_t>(static_cast<const unsigned char*>(pEnd) - pLine);
        nBegin += nLength + 1;
        // Lines may end in CR LF; the CR is taken off so that it does not end up in the last
        // field.
        if (nLength > 0 && pLine[nLength - 1] == '\r')
            --nLength;
        if (!CheckUtf8(
                pLine, nLength, [&]() { return tsv.m_strName + ":" + std::to_string(nLine); }, strReason))
            return false;
        const std::string strLine(reinterpret_cast<const char*>(pLine), nLength);
        // Blank lines and comments are passed over but have been counted, so the numbers in
        // messages match those an editor shows. The blank test comes first, which means strLine[0]
        // exists when it is looked at.
        if (Trimmed(strLine).empty() || strLine[0] == kCommentMark)
            continue;
        // The line is in source form already, so it goes to the writer unparsed; CheckBatch
        // decides whether it is an entry.
        writer.AddSourceLine(ImportPlace{&tsv.m_strName, false, nLine, std::string()}, strLine);
    }
    writer.Finish();
    return true;
}

}  // namespace

// A reader that fails leaves its writer stopped: the writer's thread may still hold
// places that name the reader's files, which the caller may let go at once.
bool ReadStarDict(const ImportFile& ifo, const ImportFile& idx, CImportText& dict, CImportWriter& writer,
                  std::string& strReason)
{
    const bool bRead = ReadStarDictEntries(ifo, idx, dict, writer, strReason);
    // A failed read has not called Finish, so the thread may still be running; Stop joins it
    // before the caller gets the result.
    if (!bRead)
        writer.Stop();
    return bRead;
}

bool ReadDictd(const ImportFile& index, CImportText& dict, CImportWriter& writer, std::string& strReason)
{
    const bool bRead = ReadDictdEntries(index, dict, writer, strReason);
    if (!bRead)
        writer.Stop();
    return bRead;
}

bool ReadStarDict(const ImportFile& ifo, const ImportFile& idx, const ImportFile& dict, CImportWriter& writer,
                  std::string& strReason)
{
    // A local object is enough: the writer has copied the text it needs by the time the reader
    // returns, and its places point at the index's name, not at this one.
    CImportText text(dict);
    return ReadStarDict(ifo, idx, text, writer, strReason);
}

bool ReadDictd(const ImportFile& index, const ImportFile& dict, CImportWriter& writer, std::string& strReason)
{
    CImportText text(dict);
    return ReadDictd(index, text, writer, strReason);
}

bool ReadTsv(const ImportFile& tsv, CImportWriter& writer, std::string& strReason)
{
    const bool bRead = ReadTsvLines(tsv, writer, strReason);
    if (!bRead)
        writer.Stop();
    return bRead;
}

namespace
{
// The source being written: under a temporary name beside its place, renamed there
// when complete, removed when the import fails.
class CTemporaryOutput
{
public:
    explicit CTemporaryOutput(const std::string& strPath)
        : m_strPath(strPath), m_pathTemporary(PathFromUtf8(strPath + ".tmp")), m_pFile(nullptr)
    {
        // A folder that cannot be made is not reported here: opening the file then fails, and the
        // caller sees a null File().
        std::error_code error;
        const std::filesystem::path pathFinal = PathFromUtf8(strPath);
        if (pathFinal.has_parent_path())
            std::filesystem::create_directories(pathFinal.parent_path(), error);
        m_pFile = OpenFile(m_pathTemporary, "wb");
    }
    ~CTemporaryOutput()
    {
        // Still open means that Commit was not called, so the import failed or was given up: the
        // file is closed first and then removed.
        if (m_pFile != nullptr)
        {
            std::fclose(m_pFile);
            std::error_code error;
            std::filesystem::remove(m_pathTemporary, error);
        }
    }
    // A copy would hold the same FILE pointer, and both would close it.
    CTemporaryOutput(const CTemporaryOutput&) = delete;
    CTemporaryOutput& operator=(const CTemporaryOutput&) = delete;

    std::FILE* File() const { return m_pFile; }
    std::string Name() const { return PathToUtf8(m_pathTemporary); }

    // Closes the file and puts it in place; false with a reason.
    bool Commit(std::string& strReason)
    {
        std::FILE* pFile = m_pFile;
        // From here on the destructor has nothing to do; it would otherwise close the same file a
        // second time. Commit can therefore be called once, on an output that did open.
        m_pFile = nullptr;
        // Closing writes out what is still buffered, so a full disk may show itself only here. It
        // also has to come before the rename, as Windows does not normally rename an open file.
        if (std::fclose(pFile) != 0)
        {
            strReason = Name() + ": cannot write";
            std::error_code error;
            std::filesystem::remove(m_pathTemporary, error);
            return false;
        }
        return MoveIntoPlace(m_pathTemporary, PathFromUtf8(m_strPath), strReason);
    }

private:
    std::string m_strPath;
    std::filesystem::path m_pathTemporary;
    std::FILE* m_pFile;
};
}  // namespace

// Runs a whole import: reads the inputs, lets the reader for the format feed the writer, reports
// the skips and puts the output in place. Returns 0 when everything was written, 1 when it was
// written with entries left out, and 2 when nothing was put in place. Returning early is enough to
// clean up, because the destructors stop the writer's thread and remove the temporary file.
int ImportGlossary(const std::string& strInput, const ImportOptions& options, std::FILE* pOut,
                   std::FILE* pErr)
{
    CProgress progress(pErr, options.m_bProgress);
    progress.Step("reading " + strInput);
    std::string strReason;
    // The source goes to its file as it is made (standard output: once complete).
    std::unique_ptr<CTemporaryOutput> pOutput;
    if (options.m_strOut != "-")
    {
        pOutput = std::make_unique<CTemporaryOutput>(options.m_strOut);
        if (pOutput->File() == nullptr)
        {
            std::fprintf(pErr, "%s: cannot write\nngdb import: nothing written\n", pOutput->Name().c_str());
            return 2;
        }
    }
    // The inputs, then the writer: its thread, which writes to the output and names
    // the input files in its reports, ends before either goes.
    InputBytes mainBytes;
    InputBytes secondBytes;
    CImportTextFile text;
    // The names are set before the bytes are read. Places keep pointers to these names, so main
    // and second must not be moved or go out of scope while the writer works.
    ImportFile main{strInput, nullptr, 0};
    ImportFile second{std::string(), nullptr, 0};
    CImportWriter writer;
    // Has to come before any line is queued, or the first records would be collected in memory
    // instead of going to the file. Without an output the writer keeps the whole source for the
    // end.
    if (pOutput != nullptr)
        writer.SetOutput(pOutput->File());
    bool bRead = false;
    if (!ReadWhole(PathFromUtf8(strInput), mainBytes, pErr))
        return 2;
    main.m_pData = mainBytes.Data();
    main.m_nSize = mainBytes.Size();
    if (options.m_format == DictFormat::StarDict)
    {
        // The .ifo's path gives the base for its companions: "x/names.ifo" leads to "x/names.idx"
        // and "x/names.dict.dz" or "x/names.dict".
        const std::string strBase = WithoutSuffix(strInput, ".ifo");
        second.m_strName = strBase + ".idx";
        if (!ReadWhole(PathFromUtf8(second.m_strName), secondBytes, pErr) || !text.Open(strBase, pErr))
            return 2;
        second.m_pData = secondBytes.Data();
        second.m_nSize = secondBytes.Size();
        progress.Step("reading " + std::to_string(secondBytes.Size()) + " bytes of index");
        bRead = ReadStarDict(main, second, text.Text(), writer, strReason);
    }
    else if (options.m_format == DictFormat::Dictd)
    {
        if (!text.Open(WithoutSuffix(strInput, ".index"), pErr))
            return 2;
        progress.Step("reading " + std::to_string(mainBytes.Size()) + " bytes of index");
        bRead = ReadDictd(main, text.Text(), writer, strReason);
    }
    else
        bRead = ReadTsv(main, writer, strReason);
    // Asked before the reader's result is looked at: a damaged .dict.dz makes entries seem to lie
    // past the end of the text, and the damage is the more useful message. It also finds damage
    // beyond the last entry that was read.
    if (!text.Complete(pErr))
        return 2;
    progress.Clear();
    if (!bRead)
    {
        std::fprintf(pErr, "%s\nngdb import: nothing written\n", strReason.c_str());
        return 2;
    }
    // bRead is true here, so Finish has joined the writer's thread and its skips can be read. They
    // are listed before the strict test, so the user sees each reason even when nothing gets
    // written.
    for (const ImportSkip& skip : writer.Skips())
        std::fprintf(pErr, "%s: left out: %s\n", skip.m_strPlace.c_str(), skip.m_strReason.c_str());
    if (!writer.Skips().empty() && options.m_bStrict)
    {
        std::fprintf(pErr,
                     "ngdb import: %zu entries cannot be written as source (--strict); nothing written\n",
                     writer.Skips().size());
        return 2;
    }
    // Standard output gets the text in one piece, after nothing more can fail but the write
    // itself; the flush brings out errors that buffering would hide. For a file, a failed write
    // keeps Commit from being called, so the destructor removes the temporary file and what stood
    // in its place remains.
    if (pOutput == nullptr)
    {
        const std::string& strText = writer.Text();
        if (std::fwrite(strText.data(), 1, strText.size(), pOut) != strText.size() || std::fflush(pOut) != 0)
        {
            std::fprintf(pErr, "ngdb import: cannot write the output\n");
            return 2;
        }
    }
    else if (writer.OutputFailed() || !pOutput->Commit(strReason))
    {
        std::fprintf(pErr, "ngdb import: %s; nothing written\n",
                     writer.OutputFailed() ? (pOutput->Name() + ": cannot write").c_str()
                                           : strReason.c_str());
        return 2;
    }
    if (!writer.Skips().empty())
    {
        std::fprintf(pErr, "ngdb import: %zu records written, %zu entries left out\n", writer.RecordCount(),
                     writer.Skips().size());
        return 1;
    }
    return 0;
}
