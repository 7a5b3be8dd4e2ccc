// CSourceReader: checks a source line by line and converts it in place to code page 1252.
#include "tools/ngdb/builder/SourceReader.h"

#include "base/Cp1252.h"
#include "engine/IndexFormat.h"
#include "engine/RecordFormat.h"
#include "engine/TextFormat.h"
#include "tools/ngdb/builder/SourceEntry.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

namespace
{
// Turns UTF-8 source text into checked code page 1252 lines, entries that point at them by offset,
// and variants that lead to other names' records. ReadPrepared cuts the buffer into one or two
// parts; ReadLines and ReadLine convert each part over its own bytes, and ReadVariantLine takes
// the lines without a TAB. The call order matters: fill the buffer from PrepareBuffer, call
// ReadPrepared, then SortEntries, then ResolveVariants, whose binary searches need sorted entries.
// Entries hold offsets and LineOf gives pointers into m_buffer, so both lose their meaning when
// the buffer is refilled or released.
constexpr unsigned char kTab = '\t';
constexpr std::size_t kMaxSourceSize = 0xFFFFFFFFu;  // line offsets are 32-bit

// An empty line counts as blank, and so does one that holds only TABs, which would otherwise be
// reported as an entry with an empty name.
bool IsBlankLine(const unsigned char* p, std::size_t nLength)
{
    for (std::size_t i = 0; i < nLength; ++i)
    {
        if (p[i] != ' ' && p[i] != '\t')
            return false;
    }
    return true;
}

// With the first byte highest, comparing two packed numbers gives the same order as comparing the
// four bytes unsigned: "ABCD" packs to 0x41424344, below "ABCE" at 0x41424345. The casts through
// unsigned char keep a byte of 0x80 or more from being sign-extended over the others where char is
// signed.
uint32_t PackKeyBytes(const char* p)
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(p[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(p[3]));
}

std::string Number(std::size_t n)
{
    return std::to_string(n);
}

// Runs fnSecond on a thread of its own while the calling thread runs fnFirst, and
// waits for both; one after the other when no thread can be had. An exception of
// either reaches the caller once both have ended.
template <typename First, typename Second>
void RunSideBySide(First fnFirst, Second fnSecond)
{
    std::exception_ptr pSecondFailure;
    auto RunSecond = [&]()
    {
        // An exception that left a thread's function would end the program through std::terminate,
        // so it is carried over to the caller here.
        try
        {
            fnSecond();
        }
        catch (...)
        {
            pSecondFailure = std::current_exception();
        }
    };
    std::thread worker;
    try
    {
        worker = std::thread(RunSecond);
    }
    catch (const std::system_error&)
    {
        // No thread was started, so worker stays unjoinable and the join below is skipped. In this
        // case fnSecond runs before fnFirst, so neither may depend on the other's result.
        RunSecond();
    }
    std::exception_ptr pFirstFailure;
    // The failure of fnFirst is held back until after the join: unwinding past a joinable
    // std::thread would terminate the program, and fnSecond may still be using the caller's
    // variables.
    try
    {
        fnFirst();
    }
    catch (...)
    {
        pFirstFailure = std::current_exception();
    }
    if (worker.joinable())
        worker.join();
    // pSecondFailure is read only after the join, so the two threads never touch it at once. When
    // both fail, the caller sees the first failure and the second is dropped.
    if (pFirstFailure)
        std::rethrow_exception(pFirstFailure);
    if (pSecondFailure)
        std::rethrow_exception(pSecondFailure);
}
}  // namespace

void MakeNameKey(const unsigned char* pName, std::size_t nLength, char* szKey)
{
    // Clearing the whole field first gives NormalizeKey a NUL-terminated string. The copy stops at
    // kMaxKeyLength, so a longer name would be cut; ReadLine and ReadVariantLine refuse such names
    // before they come here.
    std::memset(szKey, 0, kIndexKeySize);
    const std::size_t nCopy = std::min(nLength, kMaxKeyLength);
    std::memcpy(szKey, pName, nCopy);
    NormalizeKey(szKey);  // the engine's key form; a name of 16 or fewer grows to 22
}

// The name is not counted, only what goes into the text line. Fields "ab<TAB>c" are 4 bytes and
// give 6: a, b, separator, c, separator, LF.
std::size_t TextLineLength(const SourceLine& line)
{
    // Each TAB becomes a separator; the last field gets its own; then the LF.
    return line.m_nFieldsLength + 2;
}

CSourceReader::CSourceReader(int32_t nRecordSize, std::size_t nMinBytesForTwoParts,
                             std::size_t nMinEntriesForTwoSorts)
    : m_nRecordSize(nRecordSize), m_nMinBytesForTwoParts(nMinBytesForTwoParts),
      m_nMinEntriesForTwoSorts(nMinEntriesForTwoSorts), m_nBufferSize(0)
{
}

// The extra byte is for the LF that ReadPrepared may add to the last line. The size limit keeps
// every offset in the buffer within 32 bits. From here until the next ReadPrepared, entries of an
// earlier read still exist but no longer match the bytes in the buffer.
unsigned char* CSourceReader::PrepareBuffer(std::size_t nSize)
{
    m_nBufferSize = 0;
    if (nSize >= kMaxSourceSize || !m_buffer.Allocate(nSize + 1))
        return nullptr;
    return m_buffer.Data();
}

bool CSourceReader::ReadBytes(const unsigned char* pData, std::size_t nSize)
{
    unsigned char* pBuffer = PrepareBuffer(nSize);
    if (pBuffer == nullptr)
        return ReadPrepared(nSize);  // reports the size
    // An empty span may come with a null pData, which memcpy must not be given even for zero
    // bytes.
    if (nSize > 0)
        std::memcpy(pBuffer, pData, nSize);
    return ReadPrepared(nSize);
}

// Starts from a clean state, so one reader can read several sources in turn. An empty source is
// sound and gives no entries. The entries come out in source order, not key order.
bool CSourceReader::ReadPrepared(std::size_t nSize)
{
    m_aEntries.clear();
    m_vecVariants.clear();
    m_bVariantsResolved = false;
    m_problems = ProblemList{};
    m_nBufferSize = 0;
    if (nSize >= kMaxSourceSize || m_buffer.Capacity() < nSize + 1)
    {
        m_problems.Add(0, nSize >= kMaxSourceSize ? "the source is 4 GB or larger"
                                                  : "not enough memory for the source");
        return false;
    }
    unsigned char* pData = m_buffer.Data();
    // A last line without its LF gets one, so that every line ends in one and the
    // converted text (never longer than the source) always fits in place.
    if (nSize > 0 && pData[nSize - 1] != '\n')
        pData[nSize++] = '\n';
    m_nBufferSize = nSize;

    // Room for one entry per line, counted once, so the entries never move; and the
    // first line that begins in the second half of the source, where a second part
    // can begin.
    std::size_t nLines = 0;
    std::size_t nSplit = 0;
    std::size_t nLinesBeforeSplit = 0;
    for (const unsigned char* p = pData;
         (p = static_cast<const unsigned char*>(std::memchr(p, '\n', pData + nSize - p))) != nullptr; ++p)
    {
        ++nLines;
        if (nSplit == 0 && static_cast<std::size_t>(p - pData) >= nSize / 2)
        {
            nSplit = static_cast<std::size_t>(p - pData) + 1;
            nLinesBeforeSplit = nLines;
        }
    }
    if (!m_aEntries.Reserve(nLines))
    {
        m_problems.Add(0, "not enough memory for the entries");
        return false;
    }

    // Reading starts behind the byte order mark but writing starts at 0, so the converted text
    // closes the gap.
    const std::size_t nStart = nSize >= 3 && std::memcmp(pData, kUtf8ByteOrderMark, 3) == 0 ? 3 : 0;
    PartResult first{m_aEntries.begin(), 0, {}, 0};
    // nSplit equals nSize when only the last line ends behind the middle, which would leave the
    // second part without lines.
    if (nSize < m_nMinBytesForTwoParts || nSplit <= nStart || nSplit >= nSize)
    {
        ReadLines(1, nStart, nSize, first);
    }
    else
    {
        // The second part on a thread of its own, converted in place from where it
        // begins; its lines then move down behind the first part's.
        PartResult second{m_aEntries.begin() + nLinesBeforeSplit, 0, {}, nSplit};
        // The parts share the buffer and the entry array but not one byte of either: the first
        // writes below nSplit and into the first nLinesBeforeSplit entries, the second from there
        // on. Each collects its problems and variants in its own PartResult.
        RunSideBySide([&]() { ReadLines(1, nStart, nSplit, first); },
                      [&]() { ReadLines(nLinesBeforeSplit + 1, nSplit, nSize, second); });

        // As one reading would have left it: the problems in line order, no entry
        // after the first problem.
        const bool bFirstSound = first.m_problems.m_nCount == 0;
        first.m_problems.Append(second.m_problems);
        if (bFirstSound)
        {
            // Closes the gap that the first part's conversion left before nSplit. If nSplit is
            // 1000 and the first part ended at 940, the shift is 60 and a line at 1010 moves to
            // 950. The two ranges can overlap, hence memmove.
            const std::size_t nLinesLength = second.m_nWrite - nSplit;
            const uint32_t nShift = static_cast<uint32_t>(nSplit - first.m_nWrite);
            std::memmove(pData + first.m_nWrite, pData + nSplit, nLinesLength);
            // Copying upwards from the lowest entry is right even where the ranges overlap,
            // because the first part has at most nLinesBeforeSplit entries and so the target is
            // never behind the source.
            for (std::size_t i = 0; i < second.m_nEntries; ++i)
            {
                SourceEntry entry = second.m_pEntries[i];
                entry.m_nLineAt -= nShift;
                first.m_pEntries[first.m_nEntries + i] = entry;
            }
            first.m_nEntries += second.m_nEntries;
            first.m_nWrite += nLinesLength;
            first.m_vecVariants.insert(first.m_vecVariants.end(), second.m_vecVariants.begin(),
                                       second.m_vecVariants.end());
        }
    }
    m_aEntries.SetSize(first.m_nEntries);
    m_vecVariants = std::move(first.m_vecVariants);
    m_problems = std::move(first.m_problems);
    m_nBufferSize = first.m_nWrite;
    return m_problems.m_nCount == 0;
}

// The result of memchr is not tested: ReadPrepared ends the source in an LF and splits it just
// behind one, so every range ends in an LF. The line end is found before ReadLine converts the
// line, since conversion may overwrite that LF.
void CSourceReader::ReadLines(std::size_t nFirstLine, std::size_t nBegin, std::size_t nEnd, PartResult& part)
{
    const unsigned char* pData = m_buffer.Data();
    std::size_t nRead = nBegin;
    std::size_t nLine = nFirstLine;
    while (nRead < nEnd)
    {
        const void* pLineEnd = std::memchr(pData + nRead, '\n', nEnd - nRead);
        const std::size_t nLineEnd =
            static_cast<std::size_t>(static_cast<const unsigned char*>(pLineEnd) - pData);
        ReadLine(nLine++, nRead, nLineEnd, part);
        nRead = nLineEnd + 1;
    }
}

// Reads the line at [nBegin, nEnd) (nEnd is its LF) and, when it is a sound entry,
// writes its converted form at part.m_nWrite (never beyond nBegin, so in place is
// safe). A part writes only its own lines and entries, so two parts can be read at once.
void CSourceReader::ReadLine(std::size_t nLine, std::size_t nBegin, std::size_t nEnd, PartResult& part)
{
    unsigned char* pData = m_buffer.Data();
    std::size_t nLength = nEnd - nBegin;
    // Only one CR before the LF is dropped; any other CR in the line is reported below as a
    // control character.
    if (nLength > 0 && pData[nBegin + nLength - 1] == '\r')
        --nLength;
    if (IsBlankLine(pData + nBegin, nLength) || pData[nBegin] == kCommentMark)
        return;

    // part.m_nWrite moves on only when the line has been accepted. A line that is refused, or that
    // holds variants, leaves its bytes behind it, and the next line writes over them.
    const std::size_t nLineAt = part.m_nWrite;
    std::size_t w = part.m_nWrite;
    std::size_t nNameLength = 0;
    // Also tells where the loop stands: 0 in the name, 1 in the first field. "AB<TAB>cd<TAB>e"
    // ends with a name length of 2, a first field length of 2 and a count of 2.
    std::size_t nFieldCount = 0;  // fields begun so far
    std::size_t nFirstFieldLength = 0;
    // Counts characters, not bytes: in "ÉA" the A is at column 2, though it is the third byte.
    std::size_t nColumn = 0;
    std::size_t r = nBegin;
    const std::size_t nStop = nBegin + nLength;
    while (r < nStop)
    {
        ++nColumn;
        const unsigned char nPlain = pData[r];
        if (nPlain >= 0x20 && nPlain < 0x7F)
        {
            // Printable ASCII, most of every source: the same byte in code page 1252.
            ++r;
            pData[w++] = nPlain;
            if (nFieldCount == 0)
                ++nNameLength;
            else if (nFieldCount == 1)
                ++nFirstFieldLength;
            continue;
        }
        uint32_t nCodePoint = 0;
        // The decoder is given only the bytes up to the line's end, so a sequence cut off there
        // cannot take in bytes of the next line.
        const std::size_t nSequence = DecodeUtf8(pData + r, nStop - r, nCodePoint);
        if (nSequence == 0)
        {
            char szByte[8];
            std::snprintf(szByte, sizeof(szByte), "0x%02X", static_cast<unsigned>(pData[r]));
            part.m_problems.Add(nLine,
                                "invalid UTF-8 at column " + Number(nColumn) + " (byte " + szByte + ")");
            return;
        }
        r += nSequence;
        if (nCodePoint == kTab)
        {
            ++nFieldCount;
            pData[w++] = kTab;
            continue;
        }
        if (nCodePoint < 0x20 || nCodePoint == 0x7F)
        {
            const std::string strWhat = nCodePoint == '\r'
                                            ? "a carriage return"
                                            : "control character " + DescribeCodePoint(nCodePoint);
            part.m_problems.Add(nLine, strWhat + " at column " + Number(nColumn));
            return;
        }
        const int nByte = UnicodeToCp1252(nCodePoint);
        if (nByte < 0)
        {
            part.m_problems.Add(nLine, "character " + DescribeCodePoint(nCodePoint) + " at column " +
                                           Number(nColumn) + " cannot be written in code page 1252");
            return;
        }
        // A name may hold 'ÿ', because the separator has a meaning only in the text line, and the
        // name is no part of that.
        if (nFieldCount > 0 && nByte == kFieldSeparator)
        {
            part.m_problems.Add(nLine, "field " + Number(nFieldCount) + " holds 'ÿ' (column " +
                                           Number(nColumn) +
                                           "), whose code page 1252 byte 0xFF is the field separator");
            return;
        }
        pData[w++] = static_cast<unsigned char>(nByte);
        if (nFieldCount == 0)
            ++nNameLength;
        else if (nFieldCount == 1)
            ++nFirstFieldLength;
    }

    // The bytes handed over are temporary, as the write position stays where it is.
    // ReadVariantLine therefore keeps copies, the keys and m_strName, and no pointers.
    if (nFieldCount == 0)
    {
        ReadVariantLine(nLine, pData + nLineAt, w - nLineAt, part);
        return;
    }
    const unsigned char* pName = pData + nLineAt;
    switch (CheckEntryNameForm(pName, nNameLength, m_nRecordSize))
    {
        case EntryFault::None:
            break;
        case EntryFault::EmptyName:
            part.m_problems.Add(nLine, "empty name");
            return;
        case EntryFault::NameTooLong:
            part.m_problems.Add(nLine, "the name is " + Number(nNameLength) +
                                           " characters long; a key holds at most " + Number(kMaxKeyLength));
            return;
        case EntryFault::NameEdgeSpace:
            part.m_problems.Add(nLine, "the name begins or ends with a space");
            return;
        case EntryFault::NameOverRecord:
            part.m_problems.Add(nLine, "the name needs " + Number(nNameLength + 1) +
                                           " bytes with its NUL, but the record size is " +
                                           std::to_string(m_nRecordSize));
            return;
        default:  // '#' first: a comment line, skipped above
            part.m_problems.Add(nLine, "the name cannot be stored");
            return;
    }
    // The LF is not written yet, so the fields are what remains after the name and its TAB:
    // "AB<TAB>cd" is 5 bytes, less 2, less 1, leaves 2.
    SourceLine line{pName, nNameLength, pName + nNameLength + 1, w - nLineAt - nNameLength - 1};
    const std::size_t nTextLength = TextLineLength(line);
    const std::size_t nAnswerLength = EntryAnswerLength(nNameLength, nFirstFieldLength, nFieldCount);
    switch (CheckEntryText(nTextLength, nAnswerLength))
    {
        case EntryFault::None:
            break;
        case EntryFault::TextLineTooLong:
            part.m_problems.Add(nLine, "the text line would be " + Number(nTextLength) +
                                           " bytes; the viewer reads at most " + Number(kMaxTextLineLength));
            return;
        case EntryFault::AnswerTooLong:
            part.m_problems.Add(nLine, "the answer would be " + Number(nAnswerLength) +
                                           " characters; the viewer holds at most " +
                                           Number(kMaxAnswerLength));
            return;
        default:
            break;
    }
    // Looks only at this part's problems. When two parts are read at once, ReadPrepared drops the
    // second part's entries if the first had a problem.
    if (part.m_problems.m_nCount > 0)
        return;  // a bad source is not built: keep no entries, only look for more problems

    // ParseConvertedLine finds the end of the fields by this LF. The converted line is never
    // longer than its source, so the LF lands at or before the line's own.
    pData[w++] = '\n';
    char szKey[kIndexKeySize];
    MakeNameKey(pName, nNameLength, szKey);
    part.m_pEntries[part.m_nEntries++] = SourceEntry{
        {PackKeyBytes(szKey), PackKeyBytes(szKey + 4), PackKeyBytes(szKey + 8), PackKeyBytes(szKey + 12)},
        static_cast<uint32_t>(nLineAt)};
    part.m_nWrite = w;
}

namespace
{
// The form fault of a variant or of the name it belongs to, in words; "" when sound.
std::string VariantFormFault(const unsigned char* p, std::size_t nLength)
{
    // The build's record size plays no part here, so the largest one is passed. Both callers trim
    // spaces first, so the edge-space fault, which would fall under default, does not arise. The
    // texts are worded to follow "variant 2 " or "the name after 'see' ".
    switch (CheckEntryNameForm(p, nLength, kMaxRecordTextSize))
    {
        case EntryFault::None:
            return std::string();
        case EntryFault::EmptyName:
            return "is empty";
        case EntryFault::NameTooLong:
            return "is " + Number(nLength) + " characters long; a key holds at most " + Number(kMaxKeyLength);
        case EntryFault::NameCommentMark:
            return "begins with '#', which marks a comment line";
        default:
            return "cannot be stored";
    }
}

// The bytes are code page 1252 while messages are UTF-8, so they are converted back.
std::string Quoted(const unsigned char* p, std::size_t nLength)
{
    std::string strText = "'";
    AppendCp1252AsUtf8(strText, reinterpret_cast<const char*>(p), nLength);
    return strText + "'";
}

// The key without its padding, in UTF-8, for messages.
std::string KeyText(const char* szKey)
{
    // Shows the key form, which may differ from the spelling on the source line.
    std::size_t nLength = std::strlen(szKey);
    while (nLength > 0 && szKey[nLength - 1] == ' ')
        --nLength;
    return Quoted(reinterpret_cast<const unsigned char*>(szKey), nLength);
}

// Text of nothing but spaces ends with length 0, which VariantFormFault then reports as empty.
void TrimSpaces(const unsigned char*& p, std::size_t& nLength)
{
    while (nLength > 0 && p[0] == ' ')
    {
        ++p;
        --nLength;
    }
    while (nLength > 0 && p[nLength - 1] == ' ')
        --nLength;
}
}  // namespace

// Takes the line apart from the right side first, since every variant needs the name's key.
// "SMYTH, SMYTHE: see SMITH" gives two variants with the same m_szNameKey. They are gathered in a
// local list, so one bad variant discards the whole line.
void CSourceReader::ReadVariantLine(std::size_t nLine, const unsigned char* p, std::size_t nLength,
                                    PartResult& part)
{
    static const char kForms[] =
        " (a line is NAME<TAB>EXPLANATION[<TAB>FIELD...], or VARIANT[, VARIANT...]: see NAME)";
    // The first colon ends the list, so a later one belongs to the name.
    const unsigned char* pListEnd =
        static_cast<const unsigned char*>(std::memchr(p, kVariantListEnd, nLength));
    if (pListEnd == nullptr)
    {
        part.m_problems.Add(nLine, std::string("no TAB after the name") + kForms);
        return;
    }
    // ": see NAME": blanks around the word, at least one between it and the name.
    const unsigned char* pEnd = p + nLength;
    const unsigned char* q = pListEnd + 1;
    while (q < pEnd && *q == ' ')
        ++q;
    const std::size_t nWord = std::strlen(kVariantWord);
    // The length test comes first so that q[nWord] lies within the line. "see" alone fails here,
    // as does "seeSMITH"; "see " passes and is then reported as an empty name.
    if (static_cast<std::size_t>(pEnd - q) <= nWord || std::memcmp(q, kVariantWord, nWord) != 0 ||
        q[nWord] != ' ')
    {
        part.m_problems.Add(nLine,
                            std::string("no TAB after the name, and no 'see NAME' after the colon") + kForms);
        return;
    }
    const unsigned char* pName = q + nWord;
    std::size_t nNameLength = static_cast<std::size_t>(pEnd - pName);
    TrimSpaces(pName, nNameLength);
    std::string strFault = VariantFormFault(pName, nNameLength);
    if (!strFault.empty())
    {
        part.m_problems.Add(nLine, "the name after 'see' " + strFault);
        return;
    }
    char szNameKey[kIndexKeySize];
    MakeNameKey(pName, nNameLength, szNameKey);

    std::vector<SourceVariant> vecVariants;
    const unsigned char* pItem = p;
    std::size_t nItem = 0;
    // The "<=" catches a comma right before the colon. In "A,: see B" the second item begins at
    // the colon itself, has length 0 and is reported as variant 2 being empty. After the last item
    // pItem is one beyond the colon, which ends the loop.
    while (pItem <= pListEnd)
    {
        const void* pComma =
            std::memchr(pItem, kVariantSeparator, static_cast<std::size_t>(pListEnd - pItem));
        const unsigned char* pItemEnd =
            pComma != nullptr ? static_cast<const unsigned char*>(pComma) : pListEnd;
        const unsigned char* pVariant = pItem;
        std::size_t nVariant = static_cast<std::size_t>(pItemEnd - pItem);
        TrimSpaces(pVariant, nVariant);
        ++nItem;
        strFault = VariantFormFault(pVariant, nVariant);
        if (!strFault.empty())
        {
            part.m_problems.Add(nLine, "variant " + Number(nItem) + " " + strFault);
            return;
        }
        SourceVariant variant{};
        MakeNameKey(pVariant, nVariant, variant.m_szKey);
        std::memcpy(variant.m_szNameKey, szNameKey, kIndexKeySize);
        variant.m_nLine = nLine;
        variant.m_nLength = nVariant;
        variant.m_strName.assign(reinterpret_cast<const char*>(pName), nNameLength);
        // Compares keys and not spellings, since two spellings with one key would meet at the same
        // place in the index.
        if (CompareKeys(variant.m_szKey, szNameKey) == 0)
        {
            part.m_problems.Add(nLine, "the variant " + Quoted(pVariant, nVariant) +
                                           " is the name it belongs to (the same key)");
            return;
        }
        vecVariants.push_back(variant);
        pItem = pItemEnd + 1;
    }
    if (part.m_problems.m_nCount > 0)
        return;  // a bad source is not built
    part.m_vecVariants.insert(part.m_vecVariants.end(), vecVariants.begin(), vecVariants.end());
}

// Needs entries sorted by SortEntries, and must order them by key just as EntryLess does, or the
// binary searches go wrong. When no entry matches, nCount is 0 and nFirst is the place where the
// key would stand.
bool CSourceReader::FindKeyRange(const char* szKey, std::size_t& nFirst, std::size_t& nCount) const
{
    // The first 16 key bytes packed as the entries hold them decide nearly every
    // comparison without the entry's line (EntryLess).
    const uint32_t anKey[4] = {PackKeyBytes(szKey), PackKeyBytes(szKey + 4), PackKeyBytes(szKey + 8),
                               PackKeyBytes(szKey + 12)};
    const auto Order = [this, &anKey, szKey](const SourceEntry& entry)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (entry.m_anKey[i] != anKey[i])
                return entry.m_anKey[i] < anKey[i] ? -1 : 1;
        }
        char szEntry[kIndexKeySize];
        KeyOf(entry, szEntry);
        return CompareKeys(szEntry, szKey);
    };
    // The two searches pass their arguments in opposite order, hence two wrappers. Both ignore the
    // key argument because Order already holds it, packed and whole.
    const auto KeyBelow = [&Order](const SourceEntry& entry, const char*) { return Order(entry) < 0; };
    const auto KeyAbove = [&Order](const char*, const SourceEntry& entry) { return Order(entry) > 0; };
    const SourceEntry* pBegin = m_aEntries.begin();
    const SourceEntry* pEnd = m_aEntries.end();
    const SourceEntry* pLow = std::lower_bound(pBegin, pEnd, szKey, KeyBelow);
    const SourceEntry* pHigh = std::upper_bound(pLow, pEnd, szKey, KeyAbove);
    nFirst = static_cast<std::size_t>(pLow - pBegin);
    nCount = static_cast<std::size_t>(pHigh - pLow);
    return nCount > 0;
}

// Reports at most one problem per variant, the first that applies: a repeated key, a key that
// entries already have, a name without entries, or an answer that is too long. A variant at fault
// gets no records.
bool CSourceReader::ResolveVariants()
{
    if (m_vecVariants.empty())
        return true;
    // By key, and a key given twice in source order, so that the later line is the one at fault.
    std::stable_sort(m_vecVariants.begin(), m_vecVariants.end(),
                     [](const SourceVariant& left, const SourceVariant& right)
                     { return CompareKeys(left.m_szKey, right.m_szKey) < 0; });
    const auto FindVariant = [this](const char* szKey) -> const SourceVariant*
    {
        const auto it = std::lower_bound(m_vecVariants.begin(), m_vecVariants.end(), szKey,
                                         [](const SourceVariant& variant, const char* pszKey)
                                         { return CompareKeys(variant.m_szKey, pszKey) < 0; });
        return it != m_vecVariants.end() && CompareKeys(it->m_szKey, szKey) == 0 ? &*it : nullptr;
    };
    std::vector<SourceProblem> vecProblems;
    for (std::size_t i = 0; i < m_vecVariants.size(); ++i)
    {
        SourceVariant& variant = m_vecVariants[i];
        const std::string strVariant = "the variant " + KeyText(variant.m_szKey);
        std::size_t nFirst = 0;
        std::size_t nCount = 0;
        if (i > 0 && CompareKeys(m_vecVariants[i - 1].m_szKey, variant.m_szKey) == 0)
        {
            vecProblems.push_back({variant.m_nLine, strVariant + " is given already on line " +
                                                        Number(m_vecVariants[i - 1].m_nLine)});
            continue;
        }
        if (FindKeyRange(variant.m_szKey, nFirst, nCount))
        {
            vecProblems.push_back({variant.m_nLine, strVariant + " is a name with entries of its own"});
            continue;
        }
        // On success this call sets nFirst and nCount to the name's own records, which the steps
        // below use. On failure FindVariant is asked only to word the message better.
        if (!FindKeyRange(variant.m_szNameKey, nFirst, nCount))
        {
            const SourceVariant* pOther = FindVariant(variant.m_szNameKey);
            if (pOther != nullptr)
                vecProblems.push_back(
                    {variant.m_nLine, strVariant + " is given for " + KeyText(pOther->m_szKey) +
                                          ", a variant itself (of " + KeyText(pOther->m_szNameKey) +
                                          ", line " + Number(pOther->m_nLine) + "): name that name instead"});
            else
                vecProblems.push_back({variant.m_nLine, strVariant + " is given for " +
                                                            KeyText(variant.m_szNameKey) +
                                                            ", which no entry of the source names"});
            continue;
        }
        // The viewer paints the variant's answer with the variant as the name.
        const SourceLine line = LineOf(m_aEntries[nFirst]);
        std::size_t nFirstField = 0;
        std::size_t nFieldCount = 0;
        MeasureFields(line, nFirstField, nFieldCount);
        const std::size_t nAnswer = EntryAnswerLength(variant.m_nLength, nFirstField, nFieldCount);
        // The text line already passed this check in ReadLine, so a fault here can only come from
        // the answer. A variant longer than its name lengthens it: SMYTHE for SMITH adds one
        // character.
        if (CheckEntryText(TextLineLength(line), nAnswer) != EntryFault::None)
        {
            vecProblems.push_back(
                {variant.m_nLine, "the answer to " + strVariant + " would be " + Number(nAnswer) +
                                      " characters; the viewer holds at most " + Number(kMaxAnswerLength)});
            continue;
        }
        variant.m_nFirstRecord = static_cast<int32_t>(nFirst);
        variant.m_nRecordCount = static_cast<int32_t>(nCount);
    }
    // The problems were found in key order. They are sorted by line before they are added because
    // m_problems keeps only the first kMaxProblemsKept.
    std::stable_sort(vecProblems.begin(), vecProblems.end(),
                     [](const SourceProblem& left, const SourceProblem& right)
                     { return left.m_nLine < right.m_nLine; });
    for (const SourceProblem& problem : vecProblems)
        m_problems.Add(problem.m_nLine, problem.m_strReason);
    m_bVariantsResolved = vecProblems.empty();
    return m_bVariantsResolved;
}

// The LF is searched for from the TAB on. In "AB<TAB>cd<LF>" the name and the fields are 2 bytes
// each. On false, line is left as it was.
bool ParseConvertedLine(const unsigned char* p, std::size_t n, SourceLine& line)
{
    const unsigned char* pTab = static_cast<const unsigned char*>(std::memchr(p, kTab, n));
    if (pTab == nullptr)
        return false;
    const unsigned char* pEnd =
        static_cast<const unsigned char*>(std::memchr(pTab, '\n', n - static_cast<std::size_t>(pTab - p)));
    if (pEnd == nullptr)
        return false;
    line = SourceLine{p, static_cast<std::size_t>(pTab - p), pTab + 1,
                      static_cast<std::size_t>(pEnd - pTab - 1)};
    return true;
}

// The result holds pointers into m_buffer, not copies, so it must not outlive the buffer's present
// content.
SourceLine CSourceReader::LineOf(const SourceEntry& entry) const
{
    // Every entry's line was written whole by ReadLine.
    SourceLine line{};
    ParseConvertedLine(m_buffer.Data() + entry.m_nLineAt, m_nBufferSize - entry.m_nLineAt, line);
    return line;
}

// Builds the key anew from the line, as an entry holds only its first 16 bytes. An accepted name
// has at most 23 bytes, so its TAB is always among the 24 searched and pTab is not tested.
void CSourceReader::KeyOf(const SourceEntry& entry, char* szKey) const
{
    const unsigned char* pLine = m_buffer.Data() + entry.m_nLineAt;
    const unsigned char* pTab = static_cast<const unsigned char*>(std::memchr(pLine, kTab, kIndexKeySize));
    MakeNameKey(pLine, static_cast<std::size_t>(pTab - pLine), szKey);
}

// The line text is read only when all 16 packed bytes agree. It changes nothing in the reader, so
// both threads of SortEntries can call it at once.
bool CSourceReader::EntryLess(const SourceEntry& left, const SourceEntry& right) const
{
    for (int i = 0; i < 4; ++i)
    {
        if (left.m_anKey[i] != right.m_anKey[i])
            return left.m_anKey[i] < right.m_anKey[i];
    }
    char szLeft[kIndexKeySize];
    char szRight[kIndexKeySize];
    KeyOf(left, szLeft);
    KeyOf(right, szRight);
    const int nOrder = CompareKeys(szLeft, szRight);
    if (nOrder != 0)
        return nOrder < 0;
    return left.m_nLineAt < right.m_nLineAt;  // same key: source order
}

// Makes the same comparison as EntryLess but leaves out the line offset, so repeated entries of
// one name count as equal.
bool CSourceReader::SameKey(const SourceEntry& left, const SourceEntry& right) const
{
    for (int i = 0; i < 4; ++i)
    {
        if (left.m_anKey[i] != right.m_anKey[i])
            return false;
    }
    char szLeft[kIndexKeySize];
    char szRight[kIndexKeySize];
    KeyOf(left, szLeft);
    KeyOf(right, szRight);
    return CompareKeys(szLeft, szRight) == 0;
}

// Clearing a vector keeps its memory, hence the request to shrink it. The problem list stays, so
// Problems() and ProblemCount() still answer afterwards.
void CSourceReader::Release()
{
    m_buffer.Release();
    m_nBufferSize = 0;
    m_aEntries.Release();
    m_vecVariants.clear();
    m_vecVariants.shrink_to_fit();
}

// Must run before ResolveVariants, which also stores positions in this order as record numbers.
void CSourceReader::SortEntries()
{
    // Every entry has its own line offset, so the order is total and the same
    // source always sorts the same way, in one sort or in two merged halves.
    const auto Less = [this](const SourceEntry& left, const SourceEntry& right)
    { return EntryLess(left, right); };
    SourceEntry* const pBegin = m_aEntries.begin();
    SourceEntry* const pEnd = m_aEntries.end();
    if (m_aEntries.size() < m_nMinEntriesForTwoSorts)
    {
        std::sort(pBegin, pEnd, Less);
        return;
    }
    // The halves share no entry, so they can be sorted at once; with 7 entries they hold 3 and 4.
    // The merge must wait for both, which RunSideBySide ensures.
    SourceEntry* const pMiddle = pBegin + m_aEntries.size() / 2;
    RunSideBySide([&]() { std::sort(pBegin, pMiddle, Less); }, [&]() { std::sort(pMiddle, pEnd, Less); });
    std::inplace_merge(pBegin, pMiddle, pEnd, Less);
}
