// What every export writer shares: the options, a name with its records, the files written, the text and the index words that point into it.
#pragma once

#include "tools/ngdb/formats/Dictzip.h"
#include "tools/ngdb/formats/EntryLayout.h"
#include "tools/ngdb/formats/ExchangeFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

struct ExportOptions
{
    ExchangeFormat m_format = ExchangeFormat::StarDict;
    std::string
        m_strOut;  // StarDict and dictd: the files' path without extension; TSV, JSON: the file, "-" for standard output
    std::string m_strName = "Names Glossary";  // StarDict's book name, dictd's short name
    std::string m_strInfo =
        "What surnames are thought to have been derived from, with their tradition and region.";
    std::string m_strUrl;     // empty: none
    bool m_bCompress = true;  // .dict.dz rather than .dict
    bool m_bProgress = false;
};

// One name of a glossary in record order (key order): its headword (the first
// record's name) and its records, in UTF-8.
struct ExportEntry
{
    std::string m_strHeadword;
    std::vector<EntryRecord> m_vecRecords;
    std::vector<std::string> m_vecVariants;  // the name's variants in key order, as keys (without padding)
};

// The files of one export, in memory: name suffix and bytes.
struct ExportFile
{
    std::string m_strSuffix;  // ".ifo", ".idx", ".dict.dz" ... ("" for TSV and JSON)
    std::vector<unsigned char> m_vecBytes;
};

// Where the files of an export go, one after the other: into ExportFiles in memory,
// or each into a temporary file beside its final name (strBase + suffix), all
// renamed into place by Commit once every one is whole. Temporary files that are not
// committed are removed.
class CExportSink
{
public:
    explicit CExportSink(std::vector<ExportFile>& vecMemory);
    explicit CExportSink(const std::string& strBase);
    ~CExportSink();
    CExportSink(const CExportSink&) = delete;
    CExportSink& operator=(const CExportSink&) = delete;

    // Starts the file with the suffix (".idx", ".dict.dz"; "" for TSV and JSON).
    bool Begin(const std::string& strSuffix, std::string& strReason);
    void Write(const void* pData, std::size_t nSize)
    {
        if (nSize == 0)
            return;
        const unsigned char* p = static_cast<const unsigned char*>(pData);
        if (m_pMemory != nullptr)
            m_pMemory->back().m_vecBytes.insert(m_pMemory->back().m_vecBytes.end(), p, p + nSize);
        else if (!m_bFailed && m_pFile != nullptr)
            m_bFailed = std::fwrite(p, 1, nSize, m_pFile) != nSize;
    }
    void Write(const std::string& str) { Write(str.data(), str.size()); }
    static void WriteBytes(void* pUser, const unsigned char* pData, std::size_t nSize)
    {
        static_cast<CExportSink*>(pUser)->Write(pData, nSize);
    }
    // Ends the file begun last; false with a reason when it could not be written whole.
    bool End(std::string& strReason);
    // A file of one piece (the TSV and JSON exports, which have no suffix): Begin,
    // the text, End.
    bool WriteWhole(const std::string& strText, std::string& strReason)
    {
        if (!Begin("", strReason))
            return false;
        Write(strText);
        return End(strReason);
    }
    // Renames every file into place; the other form of the text (".dict" for
    // ".dict.dz" and the other way round) is removed so that readers never pick a
    // stale one. False with a reason when a file cannot be renamed.
    bool Commit(std::string& strReason);

private:
    void RemoveTemporaries();

    std::vector<ExportFile>* m_pMemory;
    std::string m_strBase;
    std::vector<std::string> m_vecSuffixes;
    std::vector<std::filesystem::path> m_vecTemporaries;
    std::FILE* m_pFile;
    bool m_bFailed;
};

// The text of the entries, compressed as it comes or kept plain.
class CExportText
{
public:
    explicit CExportText(bool bCompress) : m_bCompress(bCompress) {}
    void Append(const std::string& strText)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(strText.data());
        if (m_bCompress)
            m_zip.Append(p, strText.size());
        else
            m_vecPlain.insert(m_vecPlain.end(), p, p + strText.size());
    }
    uint64_t Size() const { return m_bCompress ? m_zip.TextSize() : m_vecPlain.size(); }
    // Writes the text as the file ".dict.dz" or ".dict"; false with a reason.
    bool Finish(CExportSink& sink, std::string& strReason);

private:
    bool m_bCompress;
    std::vector<unsigned char> m_vecPlain;
    CDictzipWriter m_zip;
};

// One word of an index: its headword in a pool, its text in the data.
struct IndexWord
{
    std::size_t m_nWordAt;
    uint32_t m_nWordLength;
    uint32_t m_nSize;
    uint64_t m_nOffset;
    uint32_t m_nAdded;  // the word's number in the order of Add, from 0
};

// True when left was added before right, or both are alike: each text is added behind
// the one before, so offsets grow and only an empty text shares its offset with the next.
inline bool AddedBefore(const IndexWord& left, const IndexWord& right)
{
    return left.m_nOffset != right.m_nOffset ? left.m_nOffset < right.m_nOffset
                                             : left.m_nSize < right.m_nSize;
}

class CWordPool
{
public:
    void Add(const std::string& strWord, uint64_t nOffset, uint64_t nSize)
    {
        m_vecWords.push_back(IndexWord{m_strPool.size(), static_cast<uint32_t>(strWord.size()),
                                       static_cast<uint32_t>(std::min<uint64_t>(nSize, 0xFFFFFFFFu)), nOffset,
                                       static_cast<uint32_t>(m_vecWords.size())});
        m_strPool += strWord;
    }
    const char* Data(const IndexWord& word) const { return m_strPool.data() + word.m_nWordAt; }
    std::vector<IndexWord>& Words() { return m_vecWords; }

    // Bytes in order (dictd, and StarDict's last tie-break).
    bool BytesLess(const IndexWord& left, const IndexWord& right) const
    {
        const int nOrder =
            std::memcmp(Data(left), Data(right), std::min(left.m_nWordLength, right.m_nWordLength));
        return nOrder != 0 ? nOrder < 0 : left.m_nWordLength < right.m_nWordLength;
    }

private:
    std::string m_strPool;
    std::vector<IndexWord> m_vecWords;
};

// The text of a StarDict or dictd export and the words of its index, each pointing
// at the text added with it.
struct IndexedText
{
    CExportText m_text;
    CWordPool m_pool;

    explicit IndexedText(bool bCompress) : m_text(bCompress) {}
    void Add(const std::string& strWord, const std::string& strText)
    {
        m_pool.Add(strWord, m_text.Size(), strText.size());
        m_text.Append(strText);
    }
    // A word for the text added last (a variant of its name): the same offset and size.
    void AddWordForLast(const std::string& strWord)
    {
        const IndexWord& last = m_pool.Words().back();
        m_pool.Add(strWord, last.m_nOffset, last.m_nSize);
    }
};

// A value on one line: line ends become <br> (StarDict's own convention for
// descriptions; dictd's short name is written the same way).
std::string OneLineValue(const std::string& strValue);

// The writer of one format: given every name in record order, then asked for its files.
class CExportWriter
{
public:
    virtual ~CExportWriter() = default;
    virtual void Add(const ExportEntry& entry) = 0;
    // Writes the files into sink; false with a reason when a limit of the format is
    // passed (offsets beyond 4 GB, a text too large for dictzip) or a file cannot be written.
    virtual bool Finish(CExportSink& sink, std::string& strReason) = 0;
};
