// CImportWriter: the batches of source lines, checked by the source reader on the writer's thread.
#include "tools/ngdb/formats/ImportWriter.h"

#include "base/Cp1252.h"
#include "engine/RecordFormat.h"
#include "tools/ngdb/builder/DbBuilder.h"
#include "tools/ngdb/builder/SourceEntry.h"
#include "tools/ngdb/builder/ViewerLimits.h"
#include "tools/ngdb/formats/ImportText.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <system_error>

// Turns entries into source lines gathered in a batch, has the source reader check each batch, and
// puts out the lines that pass. The caller's side holds the parser, the batch being filled and the
// variants; the checking side holds the reader, the output, the list of skips and the kept keys.
// While the thread runs, the two sides meet only in the queue, the spare batches, the flags and
// the stored failure, under the mutex. Places point at the caller's file name, so that string must
// live until Finish or Stop has returned.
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

// With bThread false, m_bThreadTried starts out true, so HandOff never starts a thread and the
// batches are checked by the caller.
CImportWriter::CImportWriter(std::size_t nBatchBytes, bool bThread)
    : m_nBatchBytes(nBatchBytes), m_nUpperCased(0), m_reader(kDefaultRecordSize), m_nRecords(0),
      m_pOut(nullptr), m_bOutputFailed(false), m_bThreadTried(!bThread), m_bEnd(false), m_bStop(false)
{
}

CImportWriter::~CImportWriter()
{
    Stop();
}

// Harmless when repeated or called after Finish: a joined thread is no longer joinable. A batch
// already being checked is still completed, as the flag is looked at only between batches.
void CImportWriter::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        // Set under the mutex, or the thread could test its condition, miss the change and go to
        // sleep after the notification.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_cvChanged.notify_all();
    m_thread.join();
}

namespace
{
// Why a name cannot be a source line's name, or nullptr. Its fields never hold these:
// the layout's parser refuses a text with a TAB or CR, a line feed ends a field,
// and the joined reading makes blanks of them.
const char* NameRefusal(TextSpan name)
{
    // The name comes here trimmed and not empty, so only a TAB or CR inside it is left to find; a
    // line feed is not trimmed and is refused at the ends too.
    if (std::memchr(name.m_p, '\t', name.m_n) != nullptr)
        return "the name holds a TAB, which separates the fields of a source line";
    if (std::memchr(name.m_p, '\r', name.m_n) != nullptr)
        return "the name holds a CR, which a source line cannot carry";
    if (std::memchr(name.m_p, '\n', name.m_n) != nullptr)
        return "the name holds a line feed, which ends a source line";
    return nullptr;
}
}  // namespace

void CImportWriter::AddDefinition(const ImportPlace& place, const std::string& strHeadword,
                                  const std::string& strText, DefinitionReading reading)
{
    AddDefinition(place, TextSpan{strHeadword.data(), strHeadword.size()},
                  TextSpan{strText.data(), strText.size()}, reading);
}

// What the parser's spans refer to is copied into the batch before this returns, so the caller's
// bytes need not outlive the call.
void CImportWriter::AddDefinition(const ImportPlace& place, TextSpan headword, TextSpan text,
                                  DefinitionReading reading)
{
    m_parser.Parse(text.m_p, text.m_n, headword,
                   reading == DefinitionReading::MarkedUp ? SeparatorLines::SpacesOnly
                                                          : SeparatorLines::Blank);
    const std::vector<EntryRecordSpan>& vecRecords = m_parser.Records();
    // Cleared first, so that the variants of a definition without records are not tied to the name
    // of the definition before it.
    m_strLastName.clear();
    if (!vecRecords.empty())
    {
        // Taken before the name is checked: if the record is then left out, WriteVariants does not
        // find its key and lists the variants as well.
        const TextSpan first = TrimmedSpan(vecRecords.front().m_name);
        m_strLastName.assign(first.m_p, first.m_n);
    }
    for (std::size_t r = 0; r < vecRecords.size(); ++r)
    {
        const EntryRecordSpan& record = vecRecords[r];
        // 0 keeps "record N" out of the place when the definition is a single record; of three
        // records, r = 1 is reported as record 2.
        const std::size_t nRecord = vecRecords.size() == 1 ? 0 : r + 1;
        const TextSpan name = TrimmedSpan(record.m_name);
        if (name.m_n == 0)
        {
            m_batch.m_vecSkips.push_back(ImportSkip{PlaceText(place, nRecord), "empty name"});
            continue;
        }
        if (const char* pszRefusal = NameRefusal(name))
        {
            m_batch.m_vecSkips.push_back(ImportSkip{PlaceText(place, nRecord), pszRefusal});
            continue;
        }
        // The line NAME TAB FIELD... goes straight into the batch.
        std::string& strBatch = m_batch.m_strText;
        // Where this line starts, so that Queue can cut it out of the batch again.
        const std::size_t nBegin = strBatch.size();
        if (AppendNameInCapitals(name, strBatch))
            ++m_nUpperCased;
        for (std::size_t f = 0; f < record.m_nFieldCount; ++f)
        {
            const TextSpan& field = m_parser.Fields()[record.m_nFirstField + f];
            strBatch += '\t';
            strBatch.append(field.m_p, field.m_n);
        }
        Queue(place, nRecord, nBegin);
    }
}

void CImportWriter::AddVariant(const ImportPlace& place, const std::string& strVariant)
{
    m_vecVariants.push_back(PendingVariant{place, strVariant, m_strLastName});
}

void CImportWriter::AddVariant(const ImportPlace& place, const std::string& strVariant,
                               const std::string& strName)
{
    m_vecVariants.push_back(PendingVariant{place, strVariant, strName});
}

void CImportWriter::AddVariantLine(const ImportPlace& place, const std::string& strLine)
{
    ImportPlace named = place;
    // Messages then name the variants and not the whole line; without the end mark the whole line
    // is the word.
    named.m_strWord = strLine.substr(0, strLine.find(kVariantListEnd));
    // A reader of its own: the writer's is the checking thread's.
    CSourceReader reader(kMaxRecordTextSize);
    // A line the reader accepts without finding a variant in it is refused too, as "not a variant
    // line" if the reader lists no problem.
    if (!reader.ReadBytes(reinterpret_cast<const unsigned char*>(strLine.data()), strLine.size()) ||
        reader.Variants().empty())
    {
        m_batch.m_vecSkips.push_back(
            ImportSkip{PlaceText(named), reader.Problems().empty() ? "not a variant line"
                                                                   : reader.Problems().front().m_strReason});
        return;
    }
    for (const SourceVariant& variant : reader.Variants())
    {
        // The key goes back to plain text without its trailing blanks, because WriteVariants makes
        // the key anew from UTF-8.
        std::size_t nLength = std::strlen(variant.m_szKey);
        while (nLength > 0 && variant.m_szKey[nLength - 1] == ' ')
            --nLength;
        m_vecVariants.push_back(
            PendingVariant{named, Cp1252ToUtf8(variant.m_szKey, nLength),
                           Cp1252ToUtf8(variant.m_strName.data(), variant.m_strName.size())});
    }
}

void CImportWriter::KeepKeys()
{
    if (!m_bKeepKeys)
        return;
    char szKey[kIndexKeySize];
    // Must run before the reader's next ReadBytes, while its entries are still those just
    // accepted.
    for (const SourceEntry& entry : m_reader.Entries())
    {
        m_reader.KeyOf(entry, szKey);
        const SourceLine line = m_reader.LineOf(entry);
        std::size_t nFirstField = 0;
        std::size_t nFieldCount = 0;
        MeasureFields(line, nFirstField, nFieldCount);
        m_vecKeys.emplace_back();
        std::memcpy(m_vecKeys.back().m_key.data(), szKey, kIndexKeySize);
        // Measured with a name length of 0, so that WriteVariants can add the length of a variant
        // instead.
        m_vecKeys.back().m_nAnswerWithoutName =
            static_cast<uint32_t>(EntryAnswerLength(0, nFirstField, nFieldCount));
    }
}

void CImportWriter::WriteVariants()
{
    if (m_vecVariants.empty())
        return;
    // Stable: of one key's records, the first written is the one the viewer shows.
    std::stable_sort(m_vecKeys.begin(), m_vecKeys.end());
    const auto FindName = [this](const char* szKey) -> const NameKey*  // NUL-filled, as the kept keys
    {
        NameKey key{};
        std::memcpy(key.m_key.data(), szKey, kIndexKeySize);
        // Gives the first of equal keys, which after the stable sort is the one written first.
        // Without an equal key it gives the next greater one or the end, hence the comparison.
        const auto it = std::lower_bound(m_vecKeys.begin(), m_vecKeys.end(), key);
        return it != m_vecKeys.end() && it->m_key == key.m_key ? &*it : nullptr;
    };
    const auto IsName = [&FindName](const char* szKey) { return FindName(szKey) != nullptr; };
    std::set<std::string> setGiven;  // the variants' keys written so far
    std::string strLines;
    for (const PendingVariant& variant : m_vecVariants)
    {
        const auto Skip = [&](const std::string& strWhy) {
            m_vecSkips.push_back(ImportSkip{PlaceText(variant.m_place), strWhy});
        };
        std::string strVariant;
        std::string strName;
        // Converted first, because the checks and keys below work on code page 1252 bytes.
        if (!Utf8ToCp1252(variant.m_strVariant.data(), variant.m_strVariant.size(), strVariant, nullptr))
        {
            Skip("the variant cannot be written in code page 1252");
            continue;
        }
        if (!IsWritableVariant(reinterpret_cast<const unsigned char*>(strVariant.data()), strVariant.size()))
        {
            Skip(
                "a variant line cannot hold it (a comma, a colon, a blank at an end, '#' first, or more than "
                "23 characters)");
            continue;
        }
        char szKey[kIndexKeySize];
        char szNameKey[kIndexKeySize];
        MakeNameKey(reinterpret_cast<const unsigned char*>(strVariant.data()), strVariant.size(), szKey);
        // A name that is empty or longer than kMaxKeyLength gets no key at all; szNameKey is then
        // left unset, and the test below must look at bNameHeld before using it.
        const bool bNameHeld =
            Utf8ToCp1252(variant.m_strName.data(), variant.m_strName.size(), strName, nullptr) &&
            !strName.empty() && strName.size() <= kMaxKeyLength;
        if (bNameHeld)
            MakeNameKey(reinterpret_cast<const unsigned char*>(strName.data()), strName.size(), szNameKey);
        if (!bNameHeld || !IsName(szNameKey))
        {
            Skip("the name it belongs to is not written (no entry, or one left out)");
            continue;
        }
        // Has to come before the next test, which would otherwise list this variant as a name of
        // its own.
        if (std::strcmp(szKey, szNameKey) == 0)
            continue;  // found by its name's own key
        if (IsName(szKey))
        {
            Skip("the variant is a name of its own");
            continue;
        }
        // The pointer is not null here, since IsName has found this key above. A sum of exactly
        // kMaxAnswerLength still passes.
        if (FindName(szNameKey)->m_nAnswerWithoutName + strVariant.size() > kMaxAnswerLength)
        {
            Skip("the answer to the variant would be longer than the viewer holds");
            continue;
        }
        // The last test, so that a variant refused for another reason does not take the key from a
        // later one.
        if (!setGiven.insert(szKey).second)
        {
            Skip("the variant is given already for another word");
            continue;
        }
        strLines += variant.m_strVariant + std::string(1, kVariantListEnd) + " " + kVariantWord + " " +
                    variant.m_strName + "\n";
    }
    m_vecVariants.clear();
    // Counted as 0 lines: RecordCount tells entries, not variant lines.
    Emit(strLines.data(), strLines.size(), 0);
}

void CImportWriter::AddSourceLine(const ImportPlace& place, const std::string& strLine)
{
    ImportPlace named = place;
    named.m_strWord = strLine.substr(0, strLine.find('\t'));
    const std::size_t nBegin = m_batch.m_strText.size();
    // For "smith TAB x" this is 5: the name goes in as "SMITH" and the rest is appended from the
    // TAB on. Without a TAB, find gives npos, the whole line is the name and nothing is left to
    // append.
    const std::size_t nNameEnd = std::min(strLine.find('\t'), strLine.size());
    if (AppendNameInCapitals(TextSpan{strLine.data(), nNameEnd}, m_batch.m_strText))
        ++m_nUpperCased;
    m_batch.m_strText.append(strLine, nNameEnd, std::string::npos);
    Queue(named, 0, nBegin);
}

void CImportWriter::Queue(const ImportPlace& place, std::size_t nRecord, std::size_t nBegin)
{
    std::string& strBatch = m_batch.m_strText;
    const char* pLine = strBatch.data() + nBegin;
    const std::size_t nLength = strBatch.size() - nBegin;
    const char* pszRefusal = nullptr;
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
        // Cuts off this line only; the lines before it and their offsets stay as they are.
        strBatch.resize(nBegin);
        m_batch.m_vecSkips.push_back(ImportSkip{PlaceText(place, nRecord), pszRefusal});
        return;
    }
    // The end is taken before the LF is added: a first line of 10 bytes is 0 to 10, and the next
    // one begins at 11.
    m_batch.m_vecPending.push_back(Pending{place, nRecord, nBegin, strBatch.size()});
    strBatch += '\n';
    // Tested after a whole line, so a batch may run over the size by part of its last line but no
    // line is split between two batches.
    if (strBatch.size() >= m_nBatchBytes)
        HandOff();
}

void CImportWriter::HandOff()
{
    if (!m_bThreadTried)
    {
        // Set before the attempt, so that a thread that could not be started is not tried again
        // with each batch.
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
        WriteVariants();
        return;
    }
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Keeps a fast caller from piling up batches in memory. m_bStop must end the wait as well,
        // because a thread that has failed takes nothing more from the queue.
        m_cvChanged.wait(lock, [this] { return m_bStop || m_queue.size() < kBatchesQueued; });
        if (!m_bStop)
        {
            m_queue.push_back(std::move(m_batch));
            m_batch = Batch();
            if (!m_vecSpare.empty())
            {
                m_batch = std::move(m_vecSpare.back());
                m_vecSpare.pop_back();
            }
        }
        // Stopped: the thread failed, and Finish passes its failure on; the batch is dropped.
    }
    m_cvChanged.notify_all();
    // Needed when the writer was stopped: the batch was not moved away then and still holds its
    // lines.
    m_batch.m_strText.clear();
    m_batch.m_vecPending.clear();
    m_batch.m_vecSkips.clear();
}

void CImportWriter::RunChecks()
{
    // An exception leaving a thread's function would end the whole program, so everything is
    // caught here.
    try
    {
        for (;;)
        {
            Batch batch;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_cvChanged.wait(lock, [this] { return m_bStop || m_bEnd || !m_queue.empty(); });
                // With m_bStop the waiting batches are dropped. An empty queue without it can only
                // mean m_bEnd, so batches queued before the end are still checked.
                if (m_bStop || m_queue.empty())
                    return;  // stopped, or at the end with every batch checked
                batch = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // Wakes a caller waiting in HandOff for room. The check itself runs without the lock,
            // so that the caller can go on queueing meanwhile.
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
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pFailure = std::current_exception();
            m_bStop = true;
        }
        m_cvChanged.notify_all();
    }
}

// A short write only sets m_bOutputFailed, which no later write clears, so one failure among many
// writes is still seen at the end.
void CImportWriter::Emit(const char* pText, std::size_t nSize, std::size_t nLines)
{
    m_nRecords += nLines;
    if (m_pOut == nullptr)
        m_strText.append(pText, nSize);
    else if (std::fwrite(pText, 1, nSize, m_pOut) != nSize)
        m_bOutputFailed = true;
}

void CImportWriter::CheckBatch(Batch& batch)
{
    m_vecSkips.insert(m_vecSkips.end(), std::make_move_iterator(batch.m_vecSkips.begin()),
                      std::make_move_iterator(batch.m_vecSkips.end()));
    batch.m_vecSkips.clear();
    if (!batch.m_vecPending.empty())
    {
        const std::string& strBatch = batch.m_strText;
        const unsigned char* pBatch = reinterpret_cast<const unsigned char*>(strBatch.data());
        // Success alone is not enough: a line the reader accepts as something other than an entry,
        // such as a variant line, would go out unnoticed. The count shows it.
        if (m_reader.ReadBytes(pBatch, strBatch.size()) &&
            m_reader.Entries().size() == batch.m_vecPending.size())
        {
            KeepKeys();
            Emit(strBatch.data(), strBatch.size(), batch.m_vecPending.size());
        }
        else
        {
            for (const Pending& pending : batch.m_vecPending)
            {
                const std::size_t nLength = pending.m_nEnd - pending.m_nBegin;
                // Each line is read alone, so one bad line costs only itself and the reader's
                // first problem belongs to it.
                if (m_reader.ReadBytes(pBatch + pending.m_nBegin, nLength) && m_reader.Entries().size() == 1)
                {
                    KeepKeys();
                    // One byte more than was checked: the LF that Queue put after the line.
                    Emit(strBatch.data() + pending.m_nBegin, nLength + 1, 1);
                }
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

void CImportWriter::Finish()
{
    if (!m_thread.joinable())
    {
        CheckBatch(m_batch);
        WriteVariants();
        return;
    }
    // Cannot hang after a failure, since m_bStop ends the wait for room. It comes before m_bEnd is
    // set, or the thread could leave without this batch.
    HandOff();  // the last batch, with at least its skips
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bEnd = true;
    }
    m_cvChanged.notify_all();
    m_thread.join();
    std::exception_ptr pFailure;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Swapped out, so that the failure is thrown only once.
        std::swap(pFailure, m_pFailure);
    }
    if (pFailure)
        std::rethrow_exception(pFailure);
    // After the join the keys, skips and output can be used here without the lock. A failure has
    // been thrown before this point, so no variants follow an incomplete set of entries.
    WriteVariants();
}
