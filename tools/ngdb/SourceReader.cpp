// CSourceReader: checks a source line by line and converts it in place to code page 1252.
#include "tools/ngdb/SourceReader.h"

#include "base/Cp1252.h"
#include "engine/IndexFormat.h"
#include "engine/TextFormat.h"
#include "tools/ngdb/SourceEntry.h"

#include <algorithm>
#include <cstring>

namespace
{
// Turns a UTF-8 source into code page 1252 lines and an array of entries that point at them, all
// within one buffer. ReadPrepared passes each line to ReadLine, which checks it, writes the
// converted form over source bytes already read and appends an entry with the start of its key and
// the line's offset. SortEntries, LineOf and KeyOf go back to m_buffer through that offset, so an
// entry is of use only until the next read or Release. One bad line makes the whole read fail, but
// the lines after it are still checked.
constexpr unsigned char kTab = '\t';
constexpr std::size_t kMaxSourceSize = 0xFFFFFFFFu;  // line offsets are 32-bit

bool IsBlankLine(const unsigned char* p, std::size_t nLength)
{
    for (std::size_t i = 0; i < nLength; ++i)
    {
        if (p[i] != ' ' && p[i] != '\t')
            return false;
    }
    return true;
}

// The first byte lands in the highest bits, so comparing two packed words as numbers orders them
// like their bytes: "AB" and two NULs give 0x41420000. Without the unsigned char casts, a byte
// from 0x80 up could be sign-extended and overwrite the bits of the others.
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
}  // namespace

void MakeNameKey(const unsigned char* pName, std::size_t nLength, char* szKey)
{
    std::memset(szKey, 0, kIndexKeySize);
    // At most 23 of the 24 bytes are copied, which leaves the last one as the terminating NUL.
    const std::size_t nCopy = std::min(nLength, kMaxKeyLength);
    std::memcpy(szKey, pName, nCopy);
    NormalizeKey(szKey);  // the engine's key form; a name of 16 or fewer grows to 22
}

// For the fields "a<TAB>b" the length is 3 and the result 5: a, separator, b, separator, LF.
std::size_t TextLineLength(const SourceLine& line)
{
    // Each TAB becomes a separator; the last field gets its own; then the LF.
    return line.m_nFieldsLength + 2;
}

CSourceReader::CSourceReader(int32_t nRecordSize)
    : m_nRecordSize(nRecordSize), m_nBufferSize(0), m_nProblemCount(0)
{
}

void CSourceReader::AddProblem(std::size_t nLine, const std::string& strReason)
{
    // The count goes on after the list is full, and ReadPrepared judges the source by the count.
    ++m_nProblemCount;
    if (m_vecProblems.size() < kMaxProblemsKept)
        m_vecProblems.push_back(SourceProblem{nLine, strReason});
}

unsigned char* CSourceReader::PrepareBuffer(std::size_t nSize)
{
    m_nBufferSize = 0;
    // The extra byte is for the LF that ReadPrepared may append to the last line.
    if (nSize >= kMaxSourceSize || !m_buffer.Allocate(nSize + 1))
        return nullptr;
    return m_buffer.Data();
}

bool CSourceReader::ReadBytes(const unsigned char* pData, std::size_t nSize)
{
    unsigned char* pBuffer = PrepareBuffer(nSize);
    if (pBuffer == nullptr)
        return ReadPrepared(nSize);  // reports the size
    // An empty span may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (nSize > 0)
        std::memcpy(pBuffer, pData, nSize);
    return ReadPrepared(nSize);
}

bool CSourceReader::ReadPrepared(std::size_t nSize)
{
    m_aEntries.clear();
    m_vecProblems.clear();
    m_nProblemCount = 0;
    m_nBufferSize = 0;
    // The size is tested first, so nSize + 1 cannot wrap around when it is compared with the
    // capacity.
    if (nSize >= kMaxSourceSize || m_buffer.Capacity() < nSize + 1)
    {
        AddProblem(0, nSize >= kMaxSourceSize ? "the source is 4 GB or larger"
                                              : "not enough memory for the source");
        return false;
    }
    unsigned char* pData = m_buffer.Data();
    // A last line without its LF gets one, so that every line ends in one and the
    // converted text (never longer than the source) always fits in place.
    if (nSize > 0 && pData[nSize - 1] != '\n')
        pData[nSize++] = '\n';
    m_nBufferSize = nSize;

    // Room for one entry per line, counted once, so the entries never move.
    std::size_t nLines = 0;
    // Blank and comment lines are counted too, so the reserve may be larger than needed but never
    // too small.
    for (const unsigned char* p = pData;
         (p = static_cast<const unsigned char*>(std::memchr(p, '\n', pData + nSize - p))) != nullptr; ++p)
        ++nLines;
    if (!m_aEntries.Reserve(nLines))
    {
        AddProblem(0, "not enough memory for the entries");
        return false;
    }

    std::size_t nRead = 0;
    std::size_t nWrite = 0;
    std::size_t nLine = 0;
    if (nSize >= 3 && std::memcmp(pData, kUtf8ByteOrderMark, 3) == 0)
        nRead = 3;
    while (nRead < nSize)
    {
        // The search cannot fail: the last byte is an LF, and ReadLine writes nothing beyond the
        // line it has been given.
        const void* pLineEnd = std::memchr(pData + nRead, '\n', nSize - nRead);
        const std::size_t nEnd =
            static_cast<std::size_t>(static_cast<const unsigned char*>(pLineEnd) - pData);
        ReadLine(++nLine, nRead, nEnd, nWrite);
        nRead = nEnd + 1;
    }
    // From here on only the converted lines count as in use; what lies behind them is left over
    // from the source.
    m_nBufferSize = nWrite;
    return m_nProblemCount == 0;
}

// Reads the line at [nBegin, nEnd) (nEnd is its LF) and, when it is a sound entry,
// writes its converted form at nWrite (never beyond nBegin, so in place is safe).
void CSourceReader::ReadLine(std::size_t nLine, std::size_t nBegin, std::size_t nEnd, std::size_t& nWrite)
{
    unsigned char* pData = m_buffer.Data();
    std::size_t nLength = nEnd - nBegin;
    // Only one CR is dropped. A second one before it stays in the line and is reported below as a
    // carriage return.
    if (nLength > 0 && pData[nBegin + nLength - 1] == '\r')
        --nLength;
    // A line of nothing but TABs is skipped here and not reported as an empty name. The mark
    // counts only in the first column: " #x<TAB>y" is read as an entry and fails for its leading
    // space.
    if (IsBlankLine(pData + nBegin, nLength) || pData[nBegin] == kCommentMark)
        return;

    const std::size_t nLineAt = nWrite;
    // Output advances through this local copy, and nWrite moves only at the very end. A line given
    // up halfway therefore leaves no trace, as the next one is written over it.
    std::size_t w = nWrite;
    std::size_t nNameLength = 0;
    std::size_t nFieldCount = 0;  // fields begun so far
    std::size_t nFirstFieldLength = 0;
    std::size_t nColumn = 0;
    std::size_t r = nBegin;
    const std::size_t nStop = nBegin + nLength;
    while (r < nStop)
    {
        // Columns count characters, not bytes: a fault right after a leading "é" is at column 2,
        // although it is the third byte.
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
        const std::size_t nSequence = DecodeUtf8(pData + r, nStop - r, nCodePoint);
        if (nSequence == 0)
        {
            char szByte[8];
            std::snprintf(szByte, sizeof(szByte), "0x%02X", static_cast<unsigned>(pData[r]));
            AddProblem(nLine, "invalid UTF-8 at column " + Number(nColumn) + " (byte " + szByte + ")");
            return;
        }
        r += nSequence;
        if (nCodePoint == kTab)
        {
            // From the second TAB on, neither length grows any more: "cat<TAB>a<TAB>bc" ends with
            // a name length of 3, a first field length of 1 and a field count of 2.
            ++nFieldCount;
            pData[w++] = kTab;
            continue;
        }
        if (nCodePoint < 0x20 || nCodePoint == 0x7F)
        {
            const std::string strWhat = nCodePoint == '\r'
                                            ? "a carriage return"
                                            : "control character " + DescribeCodePoint(nCodePoint);
            AddProblem(nLine, strWhat + " at column " + Number(nColumn));
            return;
        }
        const int nByte = UnicodeToCp1252(nCodePoint);
        if (nByte < 0)
        {
            AddProblem(nLine, "character " + DescribeCodePoint(nCodePoint) + " at column " + Number(nColumn) +
                                  " cannot be written in code page 1252");
            return;
        }
        // Only fields are refused this byte; a name may hold 'ÿ', since it is not part of the text
        // line.
        if (nFieldCount > 0 && nByte == kFieldSeparator)
        {
            AddProblem(nLine, "field " + Number(nFieldCount) + " holds 'ÿ' (column " + Number(nColumn) +
                                  "), whose code page 1252 byte 0xFF is the field separator");
            return;
        }
        pData[w++] = static_cast<unsigned char>(nByte);
        if (nFieldCount == 0)
            ++nNameLength;
        else if (nFieldCount == 1)
            ++nFirstFieldLength;
    }

    if (nFieldCount == 0)
    {
        AddProblem(nLine, "no TAB after the name (a line is NAME<TAB>EXPLANATION[<TAB>FIELD...])");
        return;
    }
    const unsigned char* pName = pData + nLineAt;
    switch (CheckEntryNameForm(pName, nNameLength, m_nRecordSize))
    {
        case EntryFault::None:
            break;
        case EntryFault::EmptyName:
            AddProblem(nLine, "empty name");
            return;
        case EntryFault::NameTooLong:
            AddProblem(nLine, "the name is " + Number(nNameLength) +
                                  " characters long; a key holds at most " + Number(kMaxKeyLength));
            return;
        case EntryFault::NameEdgeSpace:
            AddProblem(nLine, "the name begins or ends with a space");
            return;
        case EntryFault::NameOverRecord:
            AddProblem(nLine, "the name needs " + Number(nNameLength + 1) +
                                  " bytes with its NUL, but the record size is " +
                                  std::to_string(m_nRecordSize));
            return;
        default:  // '#' first: a comment line, skipped above
            AddProblem(nLine, "the name cannot be stored");
            return;
    }
    // The name and one TAB are taken off the converted length: "cat<TAB>a<TAB>bc" has 8 bytes, so
    // its fields have 8 - 3 - 1 = 4. The TAB is known to be there, so the subtraction cannot go
    // below zero; "cat<TAB>" gives 0.
    SourceLine line{pName, nNameLength, pName + nNameLength + 1, w - nLineAt - nNameLength - 1};
    const std::size_t nTextLength = TextLineLength(line);
    const std::size_t nAnswerLength = EntryAnswerLength(nNameLength, nFirstFieldLength, nFieldCount);
    switch (CheckEntryText(nTextLength, nAnswerLength))
    {
        case EntryFault::None:
            break;
        case EntryFault::TextLineTooLong:
            AddProblem(nLine, "the text line would be " + Number(nTextLength) +
                                  " bytes; the viewer reads at most " + Number(kMaxTextLineLength));
            return;
        case EntryFault::AnswerTooLong:
            AddProblem(nLine, "the answer would be " + Number(nAnswerLength) +
                                  " characters; the viewer holds at most " + Number(kMaxAnswerLength));
            return;
        default:
            break;
    }
    if (m_nProblemCount > 0)
        return;  // a bad source is not built: keep no entries, only look for more problems

    // ParseConvertedLine finds the end of the fields by this LF. It fits because the converted
    // line is never longer than its source, whose own LF has already been found.
    pData[w++] = '\n';
    char szKey[kIndexKeySize];
    MakeNameKey(pName, nNameLength, szKey);
    // The offset fits 32 bits because ReadPrepared refuses a source of kMaxSourceSize bytes or
    // more.
    m_aEntries.push_back(SourceEntry{
        {PackKeyBytes(szKey), PackKeyBytes(szKey + 4), PackKeyBytes(szKey + 8), PackKeyBytes(szKey + 12)},
        static_cast<uint32_t>(nLineAt)});
    nWrite = w;
}

bool ParseConvertedLine(const unsigned char* p, std::size_t n, SourceLine& line)
{
    const unsigned char* pTab = static_cast<const unsigned char*>(std::memchr(p, kTab, n));
    if (pTab == nullptr)
        return false;
    const unsigned char* pEnd =
        static_cast<const unsigned char*>(std::memchr(pTab, '\n', n - static_cast<std::size_t>(pTab - p)));
    if (pEnd == nullptr)
        return false;
    // "cat<TAB>a<LF>" gives a name of 3 bytes and fields of 1 byte starting at offset 4. The
    // result points into the caller's bytes and is left untouched on failure.
    line = SourceLine{p, static_cast<std::size_t>(pTab - p), pTab + 1,
                      static_cast<std::size_t>(pEnd - pTab - 1)};
    return true;
}

SourceLine CSourceReader::LineOf(const SourceEntry& entry) const
{
    // Every entry's line was written whole by ReadLine.
    SourceLine line{};
    ParseConvertedLine(m_buffer.Data() + entry.m_nLineAt, m_nBufferSize - entry.m_nLineAt, line);
    return line;
}

void CSourceReader::KeyOf(const SourceEntry& entry, char* szKey) const
{
    const unsigned char* pLine = m_buffer.Data() + entry.m_nLineAt;
    // An accepted name has at most 23 bytes, so its TAB is found within the first 24.
    const unsigned char* pTab = static_cast<const unsigned char*>(std::memchr(pLine, kTab, kIndexKeySize));
    MakeNameKey(pLine, static_cast<std::size_t>(pTab - pLine), szKey);
}

// The four packed words settle most comparisons without reading the text. When they are equal,
// only the first 16 key bytes are known to match, so both whole keys are made again from their
// lines.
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

// Unlike EntryLess this ignores the place in the source, so two lines with the same name match.
// After SortEntries such entries stand next to each other.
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

// Lines from LineOf and references to entries must not be used after this. The problem list and
// its count are kept.
void CSourceReader::Release()
{
    m_buffer.Release();
    m_nBufferSize = 0;
    m_aEntries.Release();
}

// std::sort does not keep equal elements in order by itself; the offset comparison at the end of
// EntryLess is what keeps entries of one key in source order.
void CSourceReader::SortEntries()
{
    // Every entry has its own line offset, so the order is total and the same
    // source always sorts the same way.
    std::sort(m_aEntries.begin(), m_aEntries.end(),
              [this](const SourceEntry& left, const SourceEntry& right) { return EntryLess(left, right); });
}
