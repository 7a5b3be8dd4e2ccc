// StarDict: the .ifo, the .idx and the entry data, each written and read side by side.
#include "tools/ngdb/formats/StarDict.h"

#include "base/Cp1252.h"
#include "engine/IndexFormat.h"
#include "tools/ngdb/formats/Dictd.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace
{
constexpr std::size_t kMaxStarDictWord = 256;  // StarDict's own bound on a word's bytes, NUL included
constexpr const char* kIfoMagic = "StarDict's dict ifo file";

// ---- the .ifo: its key=value lines

// The .ifo of an export of nWordCount words whose .idx has nIdxSize bytes, and of
// nSynonymCount synonyms in a .syn (none: no synwordcount).
std::string MakeIfo(const ExportOptions& options, std::size_t nWordCount, uint64_t nIdxSize,
                    std::size_t nSynonymCount)
{
    std::string strIfo = std::string(kIfoMagic) + "\nversion=3.0.0\n";
    strIfo += "bookname=" + OneLineValue(options.m_strName) + "\n";
    strIfo += "wordcount=" + std::to_string(nWordCount) + "\n";
    if (nSynonymCount > 0)
        strIfo += "synwordcount=" + std::to_string(nSynonymCount) + "\n";
    strIfo += "idxfilesize=" + std::to_string(nIdxSize) + "\n";
    strIfo += "sametypesequence=m\n";
    if (!options.m_strInfo.empty())
        strIfo += "description=" + OneLineValue(options.m_strInfo) + "\n";
    if (!options.m_strUrl.empty())
        strIfo += "website=" + OneLineValue(options.m_strUrl) + "\n";
    return strIfo;
}

// The .ifo's "key=value" lines after its magic line.
bool ReadIfo(const ImportFile& ifo, std::map<std::string, std::string>& mapValues, std::string& strReason)
{
    const std::string strText(reinterpret_cast<const char*>(ifo.m_pData), ifo.m_nSize);
    static const std::string s_strMagic = kIfoMagic;
    if (strText.compare(0, s_strMagic.size(), s_strMagic) != 0)
    {
        strReason = ifo.m_strName + ": not a StarDict .ifo (its first line is not \"" + s_strMagic + "\")";
        return false;
    }
    std::size_t nLine = 1;
    std::size_t nBegin = strText.find('\n');
    while (nBegin != std::string::npos && nBegin < strText.size())
    {
        ++nBegin;
        ++nLine;
        std::size_t nEnd = strText.find('\n', nBegin);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        std::string strLine = strText.substr(nBegin, nEnd - nBegin);
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        const std::size_t nEquals = strLine.find('=');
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

// ---- the .idx: a word, its NUL, and its text's offset and size, big-endian

void PutBe32(std::vector<unsigned char>& vec, uint32_t nValue)
{
    for (int i = 3; i >= 0; --i)
        vec.push_back(static_cast<unsigned char>((nValue >> (8 * i)) & 0xFF));
}

uint64_t BigEndian(const unsigned char* p, std::size_t nBytes)
{
    uint64_t nValue = 0;
    for (std::size_t i = 0; i < nBytes; ++i)
        nValue = (nValue << 8) | p[i];
    return nValue;
}

// ---- the order of an .idx

// CompareStarDictWords(left, right) < 0 for two words of a pool.
inline bool StarDictLess(const CWordPool& pool, const IndexWord& left, const IndexWord& right)
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(pool.Data(left));
    const unsigned char* b = reinterpret_cast<const unsigned char*>(pool.Data(right));
    const uint32_t nCommon = std::min(left.m_nWordLength, right.m_nWordLength);
    for (uint32_t i = 0; i < nCommon; ++i)
    {
        const int x = a[i] >= 'A' && a[i] <= 'Z' ? a[i] - 'A' + 'a' : a[i];
        const int y = b[i] >= 'A' && b[i] <= 'Z' ? b[i] - 'A' + 'a' : b[i];
        if (x != y)
            return x < y;
    }
    if (left.m_nWordLength != right.m_nWordLength)
        return left.m_nWordLength < right.m_nWordLength;
    return pool.BytesLess(left, right);
}

// ---- the entry data: an export writes one field of type 'm' (sametypesequence=m);
// an import reads typed fields and reduces their markup.

void AppendEntity(const std::string& strEntity, std::string& strOut)
{
    static const struct
    {
        const char* m_pszName;
        uint32_t m_nCodePoint;
    } s_aNamed[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
    for (const auto& named : s_aNamed)
    {
        if (strEntity == named.m_pszName)
        {
            AppendUtf8(strOut, named.m_nCodePoint);
            return;
        }
    }
    if (strEntity.size() >= 2 && strEntity[0] == '#')
    {
        const bool bHex = strEntity[1] == 'x' || strEntity[1] == 'X';
        const std::string strDigits = strEntity.substr(bHex ? 2 : 1);
        bool bDigits = !strDigits.empty() && strDigits.size() <= 8;
        for (char c : strDigits)
            bDigits = bDigits &&
                      (bHex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9'));
        if (bDigits)
        {
            const unsigned long nValue = std::strtoul(strDigits.c_str(), nullptr, bHex ? 16 : 10);
            if (nValue > 0 && nValue <= 0x10FFFF && (nValue < 0xD800 || nValue > 0xDFFF))
            {
                AppendUtf8(strOut, static_cast<uint32_t>(nValue));
                return;
            }
        }
    }
    strOut += '&';
    strOut += strEntity;
    strOut += ';';
}

// The longest entity name looked for: "#x" and eight hexadecimal digits, with a margin.
constexpr std::size_t kMaxEntityName = 11;

bool IsEntityNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
}

// True for a tag after which the text goes on on a new line.
bool IsLineTag(const std::string& strTag)
{
    std::string strName;
    for (char c : strTag)
    {
        if (c == ' ' || c == '\t' || c == '\n' || c == '>')
            break;
        strName += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    while (!strName.empty() && strName.back() == '/')
        strName.pop_back();
    static const char* const s_apszLineTags[] = {"br",  "/p",  "/div",        "/li",  "/tr", "/h1",
                                                 "/h2", "/h3", "/blockquote", "/def", "/ex", "/dtrn"};
    for (const char* pszTag : s_apszLineTags)
    {
        if (strName == pszTag)
            return true;
    }
    return false;
}

bool IsTextType(char cType)
{
    return cType >= 'a' && cType <= 'z' && cType != 'r';
}

bool IsMarkupType(char cType)
{
    return cType == 'g' || cType == 'h' || cType == 'x' || cType == 'k';
}

// Adds a text field to strText; bMarkup set when it was marked up.
void AddField(char cType, const unsigned char* p, std::size_t n, std::string& strText, bool& bMarkup)
{
    if (!IsTextType(cType))
        return;  // pictures, sounds, resource lists: nothing a glossary can hold
    std::string strField(reinterpret_cast<const char*>(p), n);
    if (IsMarkupType(cType))
    {
        strField = ReduceMarkup(strField);
        bMarkup = true;
        // A line tag at the end (a text that ends in <br>) begins no further line.
        while (!strField.empty() && strField.back() == '\n')
            strField.pop_back();
    }
    if (!strText.empty())
        strText += '\n';
    strText += strField;
}

// The text of one entry's data: fields typed by strTypes (sametypesequence) or,
// without it, each preceded by its type; bMarkup set when a field was marked up.
template <typename PlaceFunction>
bool EntryText(const unsigned char* p, std::size_t n, const std::string& strTypes, PlaceFunction fnPlace,
               std::string& strText, bool& bMarkup, std::string& strReason)
{
    strText.clear();
    bMarkup = false;
    std::size_t i = 0;
    std::size_t nField = 0;
    for (int nGuard = 0; nGuard < 1 << 20; ++nGuard)
    {
        char cType = 0;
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
            AddField(cType, p + i, n - i, strText, bMarkup);
            return true;
        }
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
            AddField(cType, p + i, nLength, strText, bMarkup);
            i += nLength + 1;
        }
        else if (cType >= 'A' && cType <= 'Z')
        {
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

class CStarDictWriter : public CExportWriter
{
public:
    explicit CStarDictWriter(const ExportOptions& options)
        : m_pOptions(&options), m_indexed(options.m_bCompress)
    {
    }

    void Add(const ExportEntry& entry) override
    {
        m_indexed.Add(entry.m_strHeadword, ComposeDefinition(entry.m_vecRecords, entry.m_strHeadword));
        // Variants go to the .syn, each naming its word by the word's place in the
        // .idx, known once the words are sorted: the number of the word added last.
        const uint32_t nWord = static_cast<uint32_t>(m_indexed.m_pool.Words().size() - 1);
        for (const std::string& strVariant : entry.m_vecVariants)
            m_synonyms.Add(strVariant, nWord, 0);
    }

    bool Finish(CExportSink& sink, std::string& strReason) override
    {
        if (m_indexed.m_text.Size() > 0xFFFFFFFFu)
        {
            strReason = "the text is larger than 4 GB, beyond the 32-bit offsets of a StarDict index";
            return false;
        }
        CWordPool& pool = m_indexed.m_pool;
        std::vector<IndexWord>& vecWords = pool.Words();
        // Equal words keep the order they were added in, as a stable sort would keep them,
        // without its buffer of half the words.
        std::sort(vecWords.begin(), vecWords.end(),
                  [&pool](const IndexWord& left, const IndexWord& right)
                  {
                      return StarDictLess(pool, left, right) ||
                             (!StarDictLess(pool, right, left) && AddedBefore(left, right));
                  });
        uint64_t nIdxSize = 0;
        for (const IndexWord& word : vecWords)
            nIdxSize += word.m_nWordLength + 1 + 4 + 4;
        if (!sink.Begin(".ifo", strReason))
            return false;
        sink.Write(MakeIfo(*m_pOptions, vecWords.size(), nIdxSize, m_synonyms.Words().size()));
        if (!sink.End(strReason) || !sink.Begin(".idx", strReason))
            return false;
        // Where each word, by the number it was added with, stands in the .idx.
        std::vector<uint32_t> vecPlace(m_synonyms.Words().empty() ? 0 : vecWords.size());
        std::vector<unsigned char> vecEntry;
        for (std::size_t i = 0; i < vecWords.size(); ++i)
        {
            const IndexWord& word = vecWords[i];
            if (!vecPlace.empty())
                vecPlace[word.m_nAdded] = static_cast<uint32_t>(i);
            vecEntry.assign(pool.Data(word), pool.Data(word) + word.m_nWordLength);
            vecEntry.push_back(0);
            PutBe32(vecEntry, static_cast<uint32_t>(word.m_nOffset));
            PutBe32(vecEntry, word.m_nSize);
            sink.Write(vecEntry.data(), vecEntry.size());
        }
        if (!sink.End(strReason))
            return false;
        if (!m_synonyms.Words().empty() && !WriteSyn(sink, vecPlace, strReason))
            return false;
        return m_indexed.m_text.Finish(sink, strReason);
    }

private:
    // The .syn: each variant (UTF-8, NUL) and the place of its name's word in the
    // .idx (32-bit, big-endian), in the .idx's own order.
    bool WriteSyn(CExportSink& sink, const std::vector<uint32_t>& vecPlace, std::string& strReason)
    {
        std::vector<IndexWord>& vecSynonyms = m_synonyms.Words();
        std::sort(vecSynonyms.begin(), vecSynonyms.end(),
                  [this](const IndexWord& left, const IndexWord& right)
                  {
                      return StarDictLess(m_synonyms, left, right) ||
                             (!StarDictLess(m_synonyms, right, left) && left.m_nAdded < right.m_nAdded);
                  });
        if (!sink.Begin(".syn", strReason))
            return false;
        std::vector<unsigned char> vecEntry;
        for (const IndexWord& synonym : vecSynonyms)
        {
            vecEntry.assign(m_synonyms.Data(synonym), m_synonyms.Data(synonym) + synonym.m_nWordLength);
            vecEntry.push_back(0);
            PutBe32(vecEntry, vecPlace[static_cast<std::size_t>(synonym.m_nOffset)]);
            sink.Write(vecEntry.data(), vecEntry.size());
        }
        return sink.End(strReason);
    }

    const ExportOptions* m_pOptions;
    IndexedText m_indexed;
    CWordPool m_synonyms;  // each variant with its name's word number as its offset
};

// A synonym of the .syn: its word and the number of the .idx word it stands for.
struct StarDictSynonym
{
    uint32_t m_nWord;
    std::size_t m_nNumber;  // its place in the .syn, from 1
    std::string m_strWord;
};

// Reads the .syn: entries of a word (UTF-8, at most 255 bytes, NUL) and a 32-bit
// big-endian word number below nWordCount; synwordcount (required beside a .syn)
// must count them. Sorted by word number, in .syn order within one.
bool ReadSyn(const ImportFile& syn, const std::string& strIfoName,
             std::map<std::string, std::string>& mapValues, uint64_t nWordCount,
             std::vector<StarDictSynonym>& vecSynonyms, std::string& strReason)
{
    uint64_t nSynCount = 0;
    if (!IfoNumber(mapValues["synwordcount"], nSynCount))
    {
        strReason = strIfoName + ": synwordcount must be a number beside " + syn.m_strName;
        return false;
    }
    std::size_t i = 0;
    while (i < syn.m_nSize)
    {
        const std::size_t nNumber = vecSynonyms.size() + 1;
        auto At = [&]() {
            return syn.m_strName + ": synonym " + std::to_string(nNumber) + " (byte " + std::to_string(i) +
                   ")";
        };
        const std::size_t nSearch = std::min(kMaxStarDictWord, syn.m_nSize - i);
        const void* pNul = std::memchr(syn.m_pData + i, 0, nSearch);
        if (pNul == nullptr ||
            static_cast<std::size_t>(static_cast<const unsigned char*>(pNul) - syn.m_pData) + 1 + 4 >
                syn.m_nSize)
        {
            strReason =
                At() + ": the entry is cut short (a word of at most 255 bytes, its NUL, a word number)";
            return false;
        }
        const std::size_t nLength =
            static_cast<std::size_t>(static_cast<const unsigned char*>(pNul) - (syn.m_pData + i));
        if (!CheckUtf8(syn.m_pData + i, nLength, At, strReason))
            return false;
        const std::string strWord(reinterpret_cast<const char*>(syn.m_pData + i), nLength);
        const uint64_t nWord = BigEndian(syn.m_pData + i + nLength + 1, 4);
        if (nWord >= nWordCount)
        {
            strReason = At() + ": word number " + std::to_string(nWord) + " is not below wordcount (" +
                        std::to_string(nWordCount) + ")";
            return false;
        }
        if (vecSynonyms.size() >= nSynCount)
        {
            strReason = strIfoName + ": synwordcount is " + std::to_string(nSynCount) + ", but " +
                        syn.m_strName + " holds more synonyms";
            return false;
        }
        vecSynonyms.push_back(StarDictSynonym{static_cast<uint32_t>(nWord), nNumber, strWord});
        i += nLength + 1 + 4;
    }
    if (vecSynonyms.size() != nSynCount)
    {
        strReason = strIfoName + ": synwordcount is " + std::to_string(nSynCount) + ", but " + syn.m_strName +
                    " holds " + std::to_string(vecSynonyms.size()) + " synonyms";
        return false;
    }
    std::stable_sort(vecSynonyms.begin(), vecSynonyms.end(),
                     [](const StarDictSynonym& left, const StarDictSynonym& right)
                     { return left.m_nWord < right.m_nWord; });
    return true;
}

// ---- copies of a shared text: a program that converts a dictd database gives each
// word of a text that several share a copy of it, its headword line first. A word
// whose text begins with a line naming another word, the rest the same as that
// word's (after its own headword line), is a variant of that word's name.

// The words of an .idx by the hash of the form a headword line names them by
// (HeadwordHash): a filter of two bits a word, from a pass over the .idx made the
// first time a line could name a word, and a table of the words' places, made the
// first time a line passes the filter.
class CHeadwordIndex
{
public:
    // nWordCount: the .ifo's count, for the sizes (the main pass checks it).
    CHeadwordIndex(const ImportFile& idx, std::size_t nOffsetBytes, uint64_t nWordCount)
        : m_pIdx(&idx), m_nOffsetBytes(nOffsetBytes), m_nWordCount(nWordCount), m_nWords(0),
          m_nMaxCharacters(0)
    {
    }

    // Calls fnWord(word, place) for each word (its bytes, the place of its entry in
    // the .idx) that a first line (trimmed) names.
    template <typename OnWord>
    void ForEachNamed(TextSpan line, OnWord fnWord)
    {
        uint64_t nHash = 0;
        std::size_t nCharacters = 0;
        if (m_vecFilter.empty())
        {
            // The filter is made the first time a line could name a name: one of at
            // most the characters a key holds. A dictionary whose texts begin with
            // their explanations (as ours do) never pays for it.
            if (line.m_n == 0 || !HeadwordHash(line, kIndexKeySize - 1, nHash, nCharacters))
                return;
            MakeFilter();
        }
        if (line.m_n == 0 || !HeadwordHash(line, m_nMaxCharacters, nHash, nCharacters) || !HasBits(nHash))
            return;
        if (m_vecTable.empty())
            MakeTable();
        if (m_vecTable.empty())
            return;
        const std::size_t nMask = m_vecTable.size() - 1;
        for (std::size_t i = Slot(nHash) & nMask; m_vecTable[i] != 0; i = (i + 1) & nMask)
        {
            if ((m_vecTable[i] >> kPlaceBits) != Tag(nHash))
                continue;
            const std::size_t nPlace = static_cast<std::size_t>((m_vecTable[i] & kPlaceMask) - 1);
            const char* pWord = reinterpret_cast<const char*>(m_pIdx->m_pData + nPlace);
            const TextSpan word{pWord, std::strlen(pWord)};
            if (HeadwordLineNames(line, word))
                fnWord(word, nPlace);
        }
    }

    // The offset and size of the text of the word at nPlace (a place ForEachNamed gave).
    void TextOf(std::size_t nPlace, uint64_t& nOffset, uint64_t& nSize) const
    {
        const std::size_t nEnd =
            nPlace + std::strlen(reinterpret_cast<const char*>(m_pIdx->m_pData + nPlace));
        nOffset = BigEndian(m_pIdx->m_pData + nEnd + 1, m_nOffsetBytes);
        nSize = BigEndian(m_pIdx->m_pData + nEnd + 1 + m_nOffsetBytes, 4);
    }

private:
    // A slot of the table: the word's place in the .idx plus one (0: free) in the low
    // bits, and high bits of its hash, which tell most other words from it unread.
    static constexpr unsigned kPlaceBits = 40;
    static constexpr uint64_t kPlaceMask = (uint64_t{1} << kPlaceBits) - 1;
    static uint64_t Tag(uint64_t nHash) { return nHash >> kPlaceBits; }
    static std::size_t Slot(uint64_t nHash) { return static_cast<std::size_t>(nHash ^ (nHash >> 29)); }

    // Calls fnWord(word, place) for each sound entry of the .idx, up to the first
    // damaged one (the main pass reports it).
    template <typename OnWord>
    void ForEachWord(OnWord fnWord) const
    {
        const ImportFile& idx = *m_pIdx;
        std::size_t i = 0;
        while (i < idx.m_nSize)
        {
            const void* pNul = std::memchr(idx.m_pData + i, 0, std::min(kMaxStarDictWord, idx.m_nSize - i));
            if (pNul == nullptr)
                return;
            const std::size_t nLength =
                static_cast<std::size_t>(static_cast<const unsigned char*>(pNul) - (idx.m_pData + i));
            if (idx.m_nSize - i - nLength - 1 < m_nOffsetBytes + 4)
                return;
            fnWord(TextSpan{reinterpret_cast<const char*>(idx.m_pData + i), nLength}, i);
            i += nLength + 1 + m_nOffsetBytes + 4;
        }
    }

    // Two bits of one 64-bit word of the filter: one memory access a word.
    uint64_t Bits(uint64_t nHash) const
    {
        return (uint64_t{1} << ((nHash >> 32) & 63)) | (uint64_t{1} << ((nHash >> 38) & 63));
    }

    void SetBits(uint64_t nHash) { m_vecFilter[nHash % m_vecFilter.size()] |= Bits(nHash); }

    bool HasBits(uint64_t nHash) const
    {
        return (m_vecFilter[nHash % m_vecFilter.size()] & Bits(nHash)) == Bits(nHash);
    }

    // The filter, from a pass over the .idx: two bits a word.
    void MakeFilter()
    {
        // An entry has at least a NUL, an offset and a size.
        const uint64_t nWords = std::min<uint64_t>(m_nWordCount, m_pIdx->m_nSize / (1 + m_nOffsetBytes + 4));
        // Eight bits a word: few lines that name no word pass.
        m_vecFilter.assign(static_cast<std::size_t>(nWords / 8 + 1), 0);
        ForEachWord(
            [this](TextSpan word, std::size_t)
            {
                uint64_t nHash = 0;
                std::size_t nCharacters = 0;
                HeadwordHash(word, kMaxStarDictWord, nHash, nCharacters);
                m_nMaxCharacters = std::max(m_nMaxCharacters, nCharacters);
                SetBits(nHash);
                ++m_nWords;
            });
    }

    // The table, at most two thirds full; an .idx of a terabyte or more (beyond the
    // places a slot holds) is left without one, so that no text counts as a copy.
    void MakeTable()
    {
        if (m_pIdx->m_nSize >= kPlaceMask)
        {
            m_vecFilter.assign(m_vecFilter.size(), 0);
            return;
        }
        std::size_t nSlots = 2;
        while (nSlots < m_nWords + m_nWords / 2)
            nSlots *= 2;
        m_vecTable.assign(nSlots, 0);
        const std::size_t nMask = nSlots - 1;
        // Each word goes in kAhead words after its slot was asked for (a slot is most
        // often a cache miss: the table is far larger than the caches).
        constexpr std::size_t kAhead = 16;
        uint64_t anHash[kAhead] = {};
        uint64_t anPlace[kAhead] = {};
        std::size_t nQueued = 0;
        const auto Insert = [&](uint64_t nHash, uint64_t nPlace)
        {
            std::size_t i = Slot(nHash) & nMask;
            while (m_vecTable[i] != 0)
                i = (i + 1) & nMask;
            m_vecTable[i] = (Tag(nHash) << kPlaceBits) | (nPlace + 1);
        };
        ForEachWord(
            [&](TextSpan word, std::size_t nPlace)
            {
                uint64_t nHash = 0;
                std::size_t nCharacters = 0;
                HeadwordHash(word, kMaxStarDictWord, nHash, nCharacters);
                const std::size_t nAt = nQueued++ % kAhead;
                if (nQueued > kAhead)
                    Insert(anHash[nAt], anPlace[nAt]);
                __builtin_prefetch(&m_vecTable[Slot(nHash) & nMask], 1);
                anHash[nAt] = nHash;
                anPlace[nAt] = nPlace;
            });
        for (std::size_t n = nQueued > kAhead ? nQueued - kAhead : 0; n < nQueued; ++n)
            Insert(anHash[n % kAhead], anPlace[n % kAhead]);
    }

    const ImportFile* m_pIdx;
    std::size_t m_nOffsetBytes;
    uint64_t m_nWordCount;  // the .ifo's
    std::size_t m_nWords;
    std::size_t m_nMaxCharacters;  // the longest form of a word
    std::vector<uint64_t> m_vecFilter;
    std::vector<uint64_t> m_vecTable;  // open addressing by hash, made when first needed
};

// The name that strText (a text whose first line is not its own word's) is a copy
// of the text of: another word's that its first line names, whose text after its own
// headword line is the same as the rest. A text of that word that cannot be read makes
// no copy (the main pass reports it at that word).
bool CopiedName(CHeadwordIndex& headwords, std::size_t nOwnPlace, const std::string& strText,
                const std::string& strTypes, CImportText& dict, std::string& strOther, std::string& strName)
{
    const void* pFirstEnd = std::memchr(strText.data(), '\n', strText.size());
    const std::size_t nFirst =
        pFirstEnd == nullptr ? strText.size()
                             : static_cast<std::size_t>(static_cast<const char*>(pFirstEnd) - strText.data());
    const TextSpan line = TrimmedSpan(TextSpan{strText.data(), nFirst});
    const TextSpan rest = pFirstEnd == nullptr
                              ? TextSpan{strText.data() + strText.size(), 0}
                              : TextSpan{strText.data() + nFirst + 1, strText.size() - nFirst - 1};
    bool bFound = false;
    headwords.ForEachNamed(line,
                           [&](TextSpan word, std::size_t nPlace)
                           {
                               if (bFound || nPlace == nOwnPlace || IsDictdDatabaseEntry(word))
                                   return;
                               uint64_t nOffset = 0;
                               uint64_t nSize = 0;
                               headwords.TextOf(nPlace, nOffset, nSize);
                               const unsigned char* pEntry = nullptr;
                               bool bMarkup = false;
                               std::string strIgnored;
                               if (!dict.Range(nOffset, nSize, pEntry) ||
                                   !EntryText(
                                       pEntry, static_cast<std::size_t>(nSize), strTypes,
                                       []() { return std::string(); }, strOther, bMarkup, strIgnored))
                                   return;
                               TextSpan text{strOther.data(), strOther.size()};
                               TextSpan name = word;
                               TakeHeadwordLine(word, text, name);
                               if (text.m_n != rest.m_n || std::memcmp(text.m_p, rest.m_p, rest.m_n) != 0)
                                   return;
                               strName.assign(name.m_p, name.m_n);
                               bFound = true;
                           });
    return bFound;
}

bool ReadStarDictEntries(const ImportFile& ifo, const ImportFile& idx, const ImportFile* pSyn,
                         CImportText& dict, CImportWriter& writer, std::string& strReason)
{
    std::map<std::string, std::string> mapValues;
    if (!ReadIfo(ifo, mapValues, strReason))
        return false;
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
    if (nIdxSize != idx.m_nSize)
    {
        strReason = ifo.m_strName + ": idxfilesize is " + std::to_string(nIdxSize) + ", but " +
                    idx.m_strName + " has " + std::to_string(idx.m_nSize) + " bytes";
        return false;
    }
    std::size_t nOffsetBytes = 4;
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
    // Synonyms become variants of their words' names, each behind its word.
    std::vector<StarDictSynonym> vecSynonyms;
    if (pSyn != nullptr && !ReadSyn(*pSyn, ifo.m_strName, mapValues, nWordCount, vecSynonyms, strReason))
        return false;
    // Whether a text is a copy is known only once it is read: the names' keys are kept
    // for the variants' checks from the start.
    CHeadwordIndex headwords(idx, nOffsetBytes, nWordCount);
    writer.ExpectVariants();
    std::string strOtherText;
    std::string strCopiedName;
    std::size_t nNextSynonym = 0;
    const std::string strTypes = mapValues["sametypesequence"];
    std::size_t i = 0;
    uint64_t nWord = 0;
    std::string strPrevious;
    std::string strText;
    while (i < idx.m_nSize)
    {
        const std::size_t nSearch = std::min(kMaxStarDictWord, idx.m_nSize - i);
        const void* pNul = std::memchr(idx.m_pData + i, 0, nSearch);
        auto At = [&]() {
            return idx.m_strName + ": word " + std::to_string(nWord + 1) + " (byte " + std::to_string(i) +
                   ")";
        };
        if (pNul == nullptr ||
            static_cast<std::size_t>(static_cast<const unsigned char*>(pNul) - idx.m_pData) + 1 +
                    nOffsetBytes + 4 >
                idx.m_nSize)
        {
            strReason =
                At() + ": the entry is cut short (a word of at most 255 bytes, its NUL, offset and size)";
            return false;
        }
        const std::size_t nEntryPlace = i;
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
        if (nWord > 0 && CompareStarDictWords(strPrevious, strWord) > 0)
        {
            strReason = Place() + ": out of order (after " + QuotedWord(strPrevious) +
                        "; StarDict readers search an .idx in ASCII order without case)";
            return false;
        }
        ++nWord;
        if (nWord > nWordCount)
        {
            strReason = ifo.m_strName + ": wordcount is " + std::to_string(nWordCount) + ", but " +
                        idx.m_strName + " holds more words";
            return false;
        }
        bool bMarkup = false;
        if (!EntryText(pEntry, static_cast<std::size_t>(nSize), strTypes, Place, strText, bMarkup,
                       strReason) ||
            !CheckUtf8(
                reinterpret_cast<const unsigned char*>(strText.data()), strText.size(),
                [&]() { return Place() + " text"; }, strReason))
            return false;
        // A dictionary converted from dictd keeps dictd's own entries as words, and
        // each text's headword line. Our exports write plain text ('m'): the line
        // ends of marked-up text are another program's, never our layout's fields
        // and records.
        bool bCopy = false;
        if (!IsDictdDatabaseEntry(TextSpan{strWord.data(), strWord.size()}))
        {
            TextSpan text{strText.data(), strText.size()};
            TextSpan name{strWord.data(), strWord.size()};
            TakeHeadwordLine(name, text, name);
            bCopy = text.m_p == strText.data() &&
                    CopiedName(headwords, nEntryPlace, strText, strTypes, dict, strOtherText, strCopiedName);
            if (bCopy)
            {
                // The word in small letters only made capitals, as a name would be.
                std::string strVariant;
                AppendNameInCapitals(TextSpan{strWord.data(), strWord.size()}, strVariant);
                writer.AddVariant(place, strVariant, strCopiedName);
            }
            else
                writer.AddDefinition(place, name, text,
                                     bMarkup ? DefinitionReading::MarkedUp
                                             : DefinitionReading::LayoutOrPlain);
        }
        for (; nNextSynonym < vecSynonyms.size() && vecSynonyms[nNextSynonym].m_nWord == nWord - 1;
             ++nNextSynonym)
        {
            const StarDictSynonym& synonym = vecSynonyms[nNextSynonym];
            const ImportPlace synonymPlace{&pSyn->m_strName, true, synonym.m_nNumber, synonym.m_strWord};
            if (bCopy)
                writer.AddVariant(synonymPlace, synonym.m_strWord, strCopiedName);
            else
                writer.AddVariant(synonymPlace, synonym.m_strWord);
        }
        strPrevious = strWord;
    }
    if (nWord != nWordCount)
    {
        strReason = ifo.m_strName + ": wordcount is " + std::to_string(nWordCount) + ", but " +
                    idx.m_strName + " holds " + std::to_string(nWord) + " words";
        return false;
    }
    writer.Finish();
    return true;
}
}  // namespace

std::unique_ptr<CExportWriter> MakeStarDictWriter(const ExportOptions& options)
{
    return std::make_unique<CStarDictWriter>(options);
}

// A reader that fails leaves its writer stopped: the writer's thread may still hold
// places that name the reader's files, which the caller may let go at once.
bool ReadStarDict(const ImportFile& ifo, const ImportFile& idx, CImportText& dict, CImportWriter& writer,
                  std::string& strReason, const ImportFile* pSyn)
{
    const bool bRead = ReadStarDictEntries(ifo, idx, pSyn, dict, writer, strReason);
    if (!bRead)
        writer.Stop();
    return bRead;
}

bool ReadStarDict(const ImportFile& ifo, const ImportFile& idx, const ImportFile& dict, CImportWriter& writer,
                  std::string& strReason, const ImportFile* pSyn)
{
    CImportText text(dict);
    return ReadStarDict(ifo, idx, text, writer, strReason, pSyn);
}

int CompareStarDictWords(const std::string& strLeft, const std::string& strRight)
{
    const std::size_t nCommon = std::min(strLeft.size(), strRight.size());
    for (std::size_t i = 0; i < nCommon; ++i)
    {
        int a = static_cast<unsigned char>(strLeft[i]);
        int b = static_cast<unsigned char>(strRight[i]);
        a = a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a;
        b = b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b;
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (strLeft.size() != strRight.size())
        return strLeft.size() < strRight.size() ? -1 : 1;
    const int nBytes = strLeft.compare(strRight);
    return nBytes < 0 ? -1 : (nBytes > 0 ? 1 : 0);
}

std::string ReduceMarkup(const std::string& strMarkup)
{
    std::string strOut;
    std::size_t i = 0;
    while (i < strMarkup.size())
    {
        const char c = strMarkup[i];
        if (c == '<')
        {
            const std::size_t nEnd = strMarkup.find('>', i + 1);
            if (nEnd == std::string::npos)
                break;  // an unterminated tag: the rest is markup
            if (IsLineTag(strMarkup.substr(i + 1, nEnd - i)))
                strOut += '\n';
            i = nEnd + 1;
        }
        else if (c == '&')
        {
            // An entity's name is letters, digits and '#', at most kMaxEntityName of
            // them: the ';' is sought that far only, so that the search stays linear.
            const std::size_t nLimit = std::min(strMarkup.size(), i + 1 + kMaxEntityName + 1);
            std::size_t nEnd = i + 1;
            while (nEnd < nLimit && IsEntityNameChar(strMarkup[nEnd]))
                ++nEnd;
            if (nEnd == nLimit || strMarkup[nEnd] != ';')
            {
                strOut += c;
                ++i;
                continue;
            }
            AppendEntity(strMarkup.substr(i + 1, nEnd - i - 1), strOut);
            i = nEnd + 1;
        }
        else
        {
            strOut += c;
            ++i;
        }
    }
    return strOut;
}
