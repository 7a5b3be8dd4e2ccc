// dictd: the base-64 numbers, the .index and the text, each written and read side by side.
#include "tools/ngdb/formats/Dictd.h"

#include "base/Cp1252.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace
{
constexpr const char* kBase64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

std::string EncodeDictdNumber(uint64_t nValue)
{
    std::string strDigits;
    do
    {
        strDigits.insert(strDigits.begin(), kBase64Digits[nValue & 63]);
        nValue >>= 6;
    } while (nValue != 0);
    return strDigits;
}

bool DecodeDictdNumber(const char* p, std::size_t nLength, uint64_t& nValue)
{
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
        nValue = (nValue << 6) | static_cast<uint64_t>(nDigit);
    }
    return true;
}

namespace
{
// The next character of a word as dictd's index holds it when the database is not
// "allchars" (small letters, without the ASCII characters that are neither letters,
// digits nor spaces), from text.m_p[i] on; -1 at the end. A byte that is not UTF-8
// stands for itself, above every code point.
int32_t NextFoldedCharacter(TextSpan text, std::size_t& i)
{
    while (i < text.m_n)
    {
        const unsigned char c = static_cast<unsigned char>(text.m_p[i]);
        if (c < 0x80)
        {
            ++i;
            const int32_t n = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
            if ((n >= 'a' && n <= 'z') || (n >= '0' && n <= '9') || n == ' ')
                return n;
            continue;
        }
        uint32_t nCodePoint = 0;
        const std::size_t nLength =
            DecodeUtf8(reinterpret_cast<const unsigned char*>(text.m_p) + i, text.m_n - i, nCodePoint);
        if (nLength == 0)
        {
            ++i;
            return 0x110000 + c;
        }
        i += nLength;
        return static_cast<int32_t>(LowerCaseCodePoint(nCodePoint));
    }
    return -1;
}

// The two are the same word in a database that is not "allchars"; character by
// character, so that a headword line is told from an explanation at its first letters.
bool FoldedEqual(TextSpan left, TextSpan right)
{
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;)
    {
        const int32_t a = NextFoldedCharacter(left, i);
        if (a != NextFoldedCharacter(right, j))
            return false;
        if (a < 0)
            return true;
    }
}

class CDictdWriter : public CExportWriter
{
public:
    explicit CDictdWriter(const ExportOptions& options)
        : m_indexed(options.m_bCompress), m_nAlphabetWord(0), m_abAsciiInAlphabet()
    {
        // The database's own entries, as dictd and its clients read them: the
        // short name after its headword line, the others as they stand.
        m_indexed.Add("00-database-allchars", "\n");
        // The alphabet's word among the others, whose order the sort then finds as
        // good as it was (one word out of place at the end can cost it dearly); its
        // text, known only at the end, goes last (Finish), so no other entry moves.
        m_nAlphabetWord = m_indexed.m_pool.Words().size();
        m_indexed.m_pool.Add("00-database-alphabet", 0, 0);
        m_indexed.Add("00-database-utf8", "\n");
        m_indexed.Add("00-database-short",
                      "00-database-short\n     " + OneLineValue(options.m_strName) + "\n");
        m_indexed.Add("00-database-info", options.m_strInfo + "\n");
        m_indexed.Add("00-database-url", options.m_strUrl + "\n");
    }

    void Add(const ExportEntry& entry) override
    {
        const std::string strWord = LowerCaseUtf8(entry.m_strHeadword);
        NoteCharacters(strWord);
        // Records parted by a line of one space: GoldenDict shows an empty line of a
        // dictd text as no line at all, and the records would run together.
        m_indexed.Add(strWord, entry.m_strHeadword + "\n" +
                                   ComposeDefinition(entry.m_vecRecords, entry.m_strHeadword, " ") + "\n");
        // A variant is one more index line for the name's definition.
        for (const std::string& strVariant : entry.m_vecVariants)
        {
            const std::string strVariantWord = LowerCaseUtf8(strVariant);
            NoteCharacters(strVariantWord);
            m_indexed.AddWordForLast(strVariantWord);
        }
    }

    bool Finish(CExportSink& sink, std::string& strReason) override
    {
        // dictd's "lev" search tries only the characters of this entry (ASCII
        // letters without it).
        CWordPool& pool = m_indexed.m_pool;
        const std::string strAlphabet = AlphabetText();
        IndexWord& alphabet = pool.Words()[m_nAlphabetWord];
        alphabet.m_nOffset = m_indexed.m_text.Size();
        alphabet.m_nSize = static_cast<uint32_t>(strAlphabet.size());
        m_indexed.m_text.Append(strAlphabet);
        std::vector<IndexWord>& vecWords = pool.Words();
        std::sort(vecWords.begin(), vecWords.end(),
                  [&pool](const IndexWord& left, const IndexWord& right) {
                      return pool.BytesLess(left, right) ||
                             (!pool.BytesLess(right, left) && AddedBefore(left, right));
                  });
        if (!sink.Begin(".index", strReason))
            return false;
        std::string strLine;
        for (const IndexWord& word : vecWords)
        {
            strLine.assign(pool.Data(word), word.m_nWordLength);
            strLine += '\t';
            strLine += EncodeDictdNumber(word.m_nOffset);
            strLine += '\t';
            strLine += EncodeDictdNumber(word.m_nSize);
            strLine += '\n';
            sink.Write(strLine);
        }
        return sink.End(strReason) && m_indexed.m_text.Finish(sink, strReason);
    }

private:
    // The characters of an index word, for the alphabet entry.
    void NoteCharacters(const std::string& strWord)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(strWord.data());
        std::size_t i = 0;
        while (i < strWord.size())
        {
            if (p[i] < 0x80)
            {
                m_abAsciiInAlphabet[p[i++]] = true;
                continue;
            }
            uint32_t nCodePoint = 0;
            const std::size_t nLength = DecodeUtf8(p + i, strWord.size() - i, nCodePoint);
            if (nLength == 0)
                return;  // names are well-formed UTF-8; nothing to note otherwise
            if (nCodePoint >= m_vecInAlphabet.size())
                m_vecInAlphabet.resize(nCodePoint + 1, false);
            m_vecInAlphabet[nCodePoint] = true;
            i += nLength;
        }
    }

    // The alphabet as dictfmt writes it: every character of the index words once,
    // in code point order, on one line.
    std::string AlphabetText() const
    {
        std::string strText;
        for (uint32_t n = 0; n < 0x80; ++n)
        {
            if (m_abAsciiInAlphabet[n])
                strText += static_cast<char>(n);
        }
        for (uint32_t n = 0x80; n < m_vecInAlphabet.size(); ++n)
        {
            if (m_vecInAlphabet[n])
                AppendUtf8(strText, n);
        }
        return strText + "\n";
    }

    IndexedText m_indexed;
    std::size_t m_nAlphabetWord;     // in the pool's words
    bool m_abAsciiInAlphabet[0x80];  // the characters of nearly every name
    // By code point, from 0x80 as far as the highest one noted: a table of every
    // code point would cost each export a walk of 1.1 million.
    std::vector<bool> m_vecInAlphabet;
};

// True when the index has the entry that marks a UTF-8 database (dictfmt --utf8).
bool HasUtf8Entry(const ImportFile& index)
{
    static const std::string s_astrWords[] = {"00-database-utf8\t", "00databaseutf8\t"};
    const char* pData = reinterpret_cast<const char*>(index.m_pData);
    std::size_t nBegin = 0;
    while (nBegin < index.m_nSize)
    {
        if (pData[nBegin] == '0')
        {
            for (const std::string& strWord : s_astrWords)
            {
                if (index.m_nSize - nBegin >= strWord.size() &&
                    std::memcmp(pData + nBegin, strWord.data(), strWord.size()) == 0)
                    return true;
            }
        }
        const void* pEnd = std::memchr(pData + nBegin, '\n', index.m_nSize - nBegin);
        if (pEnd == nullptr)
            break;
        nBegin = static_cast<std::size_t>(static_cast<const char*>(pEnd) - pData) + 1;
    }
    return false;
}

// The texts that more than one index line points at (offset and length), from a
// first pass over the index that reads nothing but the numbers: for each, one line
// is its headword's and the others are variants (ngdb export writes a variant so).
std::vector<std::pair<uint64_t, uint64_t>> SharedTexts(const ImportFile& index)
{
    std::vector<std::pair<uint64_t, uint64_t>> vecTexts;
    std::size_t nBegin = 0;
    while (nBegin < index.m_nSize)
    {
        const char* pLine = reinterpret_cast<const char*>(index.m_pData) + nBegin;
        const void* pEnd = std::memchr(pLine, '\n', index.m_nSize - nBegin);
        const std::size_t nLength = pEnd == nullptr
                                        ? index.m_nSize - nBegin
                                        : static_cast<std::size_t>(static_cast<const char*>(pEnd) - pLine);
        nBegin += nLength + 1;
        const char* pTab1 = static_cast<const char*>(std::memchr(pLine, '\t', nLength));
        if (pTab1 == nullptr)
            continue;  // the main pass reports it
        const std::size_t nRest = nLength - static_cast<std::size_t>(pTab1 + 1 - pLine);
        const char* pTab2 = static_cast<const char*>(std::memchr(pTab1 + 1, '\t', nRest));
        if (pTab2 == nullptr)
            continue;
        const char* pTab3 = static_cast<const char*>(
            std::memchr(pTab2 + 1, '\t', nLength - static_cast<std::size_t>(pTab2 + 1 - pLine)));
        const char* pSizeEnd = pTab3 != nullptr ? pTab3 : pLine + nLength;
        uint64_t nOffset = 0;
        uint64_t nSize = 0;
        if (DecodeDictdNumber(pTab1 + 1, static_cast<std::size_t>(pTab2 - pTab1 - 1), nOffset) &&
            DecodeDictdNumber(pTab2 + 1, static_cast<std::size_t>(pSizeEnd - pTab2 - 1), nSize))
            vecTexts.emplace_back(nOffset, nSize);
    }
    std::sort(vecTexts.begin(), vecTexts.end());
    std::vector<std::pair<uint64_t, uint64_t>> vecShared;
    for (std::size_t i = 1; i < vecTexts.size(); ++i)
    {
        if (vecTexts[i] == vecTexts[i - 1] && (vecShared.empty() || vecShared.back() != vecTexts[i]))
            vecShared.push_back(vecTexts[i]);
    }
    return vecShared;
}

// A word of a shared text whose first line is another word's: waiting for that one.
struct WaitingVariant
{
    ImportPlace m_place;
    std::string m_strVariant;
};

// One entry of the index as the import reads it: its place, its name and text
// (the headword line taken off when the text begins with one), the text's range
// and whether its first line was the headword.
struct DictdEntry
{
    const ImportPlace* m_pPlace;
    TextSpan m_name;
    TextSpan m_text;
    std::pair<uint64_t, uint64_t> m_range;
    bool m_bHeadword;
};

// Reads the index line by line, checking each, and calls fnEntry(entry) for every
// entry that is not one of the database's own and whose range fnOnly(range)
// accepts (the texts of the others are not read), lines and texts read in the
// encoding. False with the reason at the first damage.
template <typename Only, typename OnEntry>
bool ForEachDictdEntry(const ImportFile& index, CImportText& dict, TextEncoding encoding,
                       std::string& strReason, Only fnOnly, OnEntry fnEntry)
{
    CTextDecoder lineDecoder(encoding);
    CTextDecoder textDecoder(encoding);
    std::size_t nBegin = 0;
    std::size_t nLine = 0;
    ImportPlace place{&index.m_strName, false, 0, std::string()};
    auto Place = [&]() { return PlaceText(place); };
    while (nBegin < index.m_nSize)
    {
        ++nLine;
        const unsigned char* pLineBytes = index.m_pData + nBegin;
        const void* pEnd = std::memchr(pLineBytes, '\n', index.m_nSize - nBegin);
        const std::size_t nLineBytes =
            pEnd == nullptr ? index.m_nSize - nBegin
                            : static_cast<std::size_t>(static_cast<const unsigned char*>(pEnd) - pLineBytes);
        nBegin += nLineBytes + 1;
        auto At = [&]() { return index.m_strName + ":" + std::to_string(nLine); };
        TextSpan line{nullptr, 0};
        if (!lineDecoder.Decode(pLineBytes, nLineBytes, At, line, strReason))
            return false;
        const char* pLine = line.m_p;
        const std::size_t nLength = line.m_n;
        // WORD TAB OFFSET TAB LENGTH [TAB NAME]
        TextSpan aColumns[4];
        std::size_t nColumns = 0;
        std::size_t nColumnAt = 0;
        for (;;)
        {
            const void* pTab = std::memchr(pLine + nColumnAt, '\t', nLength - nColumnAt);
            const std::size_t nColumnEnd =
                pTab == nullptr ? nLength : static_cast<std::size_t>(static_cast<const char*>(pTab) - pLine);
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
        for (int n = 1; n <= 2; ++n)
        {
            if (!DecodeDictdNumber(aColumns[n].m_p, aColumns[n].m_n, n == 1 ? nOffset : nSize))
            {
                strReason = Place() + ": " + QuotedWord(std::string(aColumns[n].m_p, aColumns[n].m_n)) +
                            " is not a base-64 number (A-Z a-z 0-9 + /)";
                return false;
            }
        }
        const std::pair<uint64_t, uint64_t> range(nOffset, nSize);
        const unsigned char* pBytes = nullptr;
        if (!dict.Range(nOffset, nSize, pBytes))
        {
            strReason = Place() + ": its text at " + std::to_string(nOffset) + ", " + std::to_string(nSize) +
                        " bytes, lies past the end of " + dict.Name() + " (" + std::to_string(dict.Size()) +
                        " bytes)";
            return false;
        }
        if (IsDictdDatabaseEntry(word))
            continue;  // the database's own entries: name, info, url, flags
        if (!fnOnly(range))
            continue;  // a first pass reads only the texts it asks for
        TextSpan text{nullptr, 0};
        if (!textDecoder.Decode(
                pBytes, static_cast<std::size_t>(nSize), [&]() { return Place() + " text"; }, text,
                strReason))
            return false;
        TextSpan name = nColumns == 4 ? aColumns[3] : word;
        const char* pTextBefore = text.m_p;
        TakeHeadwordLine(name, text, name);
        const bool bHeadword = text.m_p != pTextBefore;  // the first line was taken as the name
        if (text.m_n > 0 && text.m_p[text.m_n - 1] == '\n')
            --text.m_n;
        fnEntry(DictdEntry{&place, name, text, range, bHeadword});
    }
    return true;
}

bool ReadDictdEntries(const ImportFile& index, CImportText& dict, CImportWriter& writer,
                      std::string& strReason, std::optional<TextEncoding> encoding)
{
    if (!encoding)
        encoding = HasUtf8Entry(index) ? TextEncoding::Utf8 : TextEncoding::Utf8ElseLatin1;
    // Texts that several words share, and among them those that a word heads: the
    // other words of such a text are its variants. A text that no word heads (or
    // only one of the database's own entries) keeps an entry for each word.
    const std::vector<std::pair<uint64_t, uint64_t>> vecShared = SharedTexts(index);
    const auto IsShared = [&vecShared](const std::pair<uint64_t, uint64_t>& range)
    { return std::binary_search(vecShared.begin(), vecShared.end(), range); };
    std::set<std::pair<uint64_t, uint64_t>> setHeaded;
    if (!vecShared.empty() && !ForEachDictdEntry(index, dict, *encoding, strReason, IsShared,
                                                 [&setHeaded](const DictdEntry& entry)
                                                 {
                                                     if (entry.m_bHeadword)
                                                         setHeaded.insert(entry.m_range);
                                                 }))
        return false;
    if (!setHeaded.empty())
        writer.ExpectVariants();
    // For each headed text: its headword's name, once read, and the variants before it.
    std::map<std::pair<uint64_t, uint64_t>, std::string> mapNames;
    std::map<std::pair<uint64_t, uint64_t>, std::vector<WaitingVariant>> mapWaiting;
    const bool bRead = ForEachDictdEntry(
        index, dict, *encoding, strReason, [](const std::pair<uint64_t, uint64_t>&) { return true; },
        [&](const DictdEntry& entry)
        {
            const bool bHeaded = setHeaded.count(entry.m_range) > 0;
            if (bHeaded && !entry.m_bHeadword)
            {
                // A variant: the word in small letters made capitals, as the variant's key was written.
                const std::string strVariant = UpperCaseUtf8(entry.m_pPlace->m_strWord);
                const auto itName = mapNames.find(entry.m_range);
                if (itName != mapNames.end())
                    writer.AddVariant(*entry.m_pPlace, strVariant, itName->second);
                else
                    mapWaiting[entry.m_range].push_back(WaitingVariant{*entry.m_pPlace, strVariant});
                return;
            }
            writer.AddDefinition(*entry.m_pPlace, entry.m_name, entry.m_text);
            if (bHeaded && mapNames.emplace(entry.m_range, writer.LastName()).second)
            {
                const auto itWaiting = mapWaiting.find(entry.m_range);
                if (itWaiting != mapWaiting.end())
                {
                    for (const WaitingVariant& waiting : itWaiting->second)
                        writer.AddVariant(waiting.m_place, waiting.m_strVariant, writer.LastName());
                    mapWaiting.erase(itWaiting);
                }
            }
        });
    if (!bRead)
        return false;
    // A headed text's headword is always read, so no variant waits here; should one,
    // it is left out and reported (its name unknown).
    for (const auto& waiting : mapWaiting)
    {
        for (const WaitingVariant& variant : waiting.second)
            writer.AddVariant(variant.m_place, variant.m_strVariant, std::string());
    }
    writer.Finish();
    return true;
}
}  // namespace

bool IsDictdDatabaseEntry(TextSpan word)
{
    return (word.m_n >= 11 && std::memcmp(word.m_p, "00-database", 11) == 0) ||
           (word.m_n >= 10 && std::memcmp(word.m_p, "00database", 10) == 0);
}

void TakeHeadwordLine(TextSpan word, TextSpan& text, TextSpan& name)
{
    const void* pFirstEnd = text.m_n > 0 ? std::memchr(text.m_p, '\n', text.m_n) : nullptr;
    const std::size_t nFirstLength =
        pFirstEnd == nullptr ? text.m_n
                             : static_cast<std::size_t>(static_cast<const char*>(pFirstEnd) - text.m_p);
    const TextSpan first = TrimmedSpan(TextSpan{text.m_p, nFirstLength});
    if (!HeadwordLineNames(first, word))
        return;
    name = first;
    text = pFirstEnd == nullptr ? TextSpan{text.m_p + text.m_n, 0}
                                : TextSpan{text.m_p + nFirstLength + 1, text.m_n - nFirstLength - 1};
}

bool HeadwordLineNames(TextSpan line, TextSpan word)
{
    return line.m_n > 0 && (EqualLowerCase(line, TrimmedSpan(word)) || FoldedEqual(line, word));
}

bool HeadwordHash(TextSpan word, std::size_t nMaxCharacters, uint64_t& nHash, std::size_t& nCharacters)
{
    // FNV-1a over the folded characters; spaces count only between others.
    nHash = 14695981039346656037ull;
    nCharacters = 0;
    std::size_t nSpaces = 0;
    std::size_t i = 0;
    for (int32_t c = NextFoldedCharacter(word, i); c >= 0; c = NextFoldedCharacter(word, i))
    {
        if (c == ' ')
        {
            nSpaces += nCharacters > 0 ? 1 : 0;
            continue;
        }
        nCharacters += nSpaces + 1;
        if (nCharacters > nMaxCharacters)
            return false;
        for (; nSpaces > 0; --nSpaces)
            nHash = (nHash ^ static_cast<uint64_t>(' ')) * 1099511628211ull;
        nHash = (nHash ^ static_cast<uint64_t>(c)) * 1099511628211ull;
    }
    return true;
}

std::unique_ptr<CExportWriter> MakeDictdWriter(const ExportOptions& options)
{
    return std::make_unique<CDictdWriter>(options);
}

bool ReadDictd(const ImportFile& index, CImportText& dict, CImportWriter& writer, std::string& strReason,
               std::optional<TextEncoding> encoding)
{
    const bool bRead = ReadDictdEntries(index, dict, writer, strReason, encoding);
    if (!bRead)
        writer.Stop();
    return bRead;
}

bool ReadDictd(const ImportFile& index, const ImportFile& dict, CImportWriter& writer, std::string& strReason,
               std::optional<TextEncoding> encoding)
{
    CImportText text(dict);
    return ReadDictd(index, text, writer, strReason, encoding);
}
