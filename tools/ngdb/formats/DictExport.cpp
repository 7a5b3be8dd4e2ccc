// CExportGlossary and the StarDict, dictd, TSV and JSON writers.
#include "tools/ngdb/formats/DictExport.h"

#include "base/ByteWriter.h"
#include "base/Cp1252.h"
#include "base/Files.h"
#include "engine/IndexFormat.h"
#include "engine/RecordFormat.h"
#include "engine/TableFiles.h"
#include "engine/TextFields.h"
#include "tools/ngdb/build/LiveFolder.h"
#include "tools/ngdb/build/Progress.h"
#include "tools/ngdb/formats/Dictzip.h"
#include "tools/ngdb/inspect/DbDumper.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace
{
// A digit's place in the string is its value: 'A' is 0, 'a' is 26, '0' is 52 and '/' is 63.
// EncodeDictdNumber indexes it with six bits at a time.
constexpr const char* kBase64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Utf8Of(const unsigned char* p, std::size_t n)
{
    return Cp1252ToUtf8(reinterpret_cast<const char*>(p), n);
}

// A record from its converted source line.
DictRecord RecordOf(const SourceLine& line)
{
    // The counterpart of ReadRecordOf for source lines: the name is taken from the line's own
    // span, and the fields are read one by one until the iterator has no more.
    DictRecord record;
    record.m_strName = Utf8Of(line.m_pName, line.m_nNameLength);
    CSourceFields fields(line);
    const unsigned char* pField = nullptr;
    std::size_t nField = 0;
    while (fields.Next(pField, nField))
        record.m_vecFields.push_back(Utf8Of(pField, nField));
    return record;
}

// One word of an index: its headword in a pool, its text in the data.
struct IndexWord
{
    // A position and not a pointer, because the pool moves its memory as it grows.
    std::size_t m_nWordAt;
    uint32_t m_nWordLength;
    // The length of the text in bytes, before compression.
    uint32_t m_nSize;
    // Where the text starts in the uncompressed data. It is 64 bits wide since dictd numbers have
    // no fixed width; FinishStarDict checks that it fits 32.
    uint64_t m_nOffset;
};

// True when left was added before right, or both are alike: each text is added behind
// the one before, so offsets grow and only an empty text shares its offset with the next.
bool AddedBefore(const IndexWord& left, const IndexWord& right)
{
    // Texts of 5, 0 and 7 bytes get the offsets 0, 5 and 5. The last two tie on the offset, and
    // the size puts the empty one first, as it was added.
    return left.m_nOffset != right.m_nOffset ? left.m_nOffset < right.m_nOffset
                                             : left.m_nSize < right.m_nSize;
}

// Keeps all headwords in one string and a small fixed-size entry for each, so that sorting moves
// entries and never the text, and a large glossary needs no allocation per word.
class CWordPool
{
public:
    void Add(const std::string& strWord, uint64_t nOffset, uint64_t nSize)
    {
        // The word's position is the pool's size before the word is appended, so this has to run
        // ahead of the append below. A size beyond 32 bits is held at the greatest value instead
        // of wrapping round to a small one.
        m_vecWords.push_back(IndexWord{m_strPool.size(), static_cast<uint32_t>(strWord.size()),
                                       static_cast<uint32_t>(std::min<uint64_t>(nSize, 0xFFFFFFFFu)),
                                       nOffset});
        m_strPool += strWord;
    }
    // The pointer holds until the next Add, which may move the pool. The word has no terminator,
    // so callers must use m_nWordLength.
    const char* Data(const IndexWord& word) const { return m_strPool.data() + word.m_nWordAt; }
    // Handed out for changing so that the writers can sort the entries in place; their positions
    // in the pool stay right in any order.
    std::vector<IndexWord>& Words() { return m_vecWords; }

    // Bytes in order (dictd), or StarDict's order: ASCII letters without case, then bytes.
    bool BytesLess(const IndexWord& left, const IndexWord& right) const
    {
        // memcmp compares bytes as unsigned, so UTF-8 text sorts behind ASCII. When one word
        // starts the other, the shorter goes first: "ann" before "anna".
        const int nOrder =
            std::memcmp(Data(left), Data(right), std::min(left.m_nWordLength, right.m_nWordLength));
        return nOrder != 0 ? nOrder < 0 : left.m_nWordLength < right.m_nWordLength;
    }
    bool StarDictLess(const IndexWord& left, const IndexWord& right) const
    {
        // Unsigned, so that bytes from 0x80 up sort behind the ASCII letters; as signed chars they
        // would come before them.
        const unsigned char* a = reinterpret_cast<const unsigned char*>(Data(left));
        const unsigned char* b = reinterpret_cast<const unsigned char*>(Data(right));
        const uint32_t nCommon = std::min(left.m_nWordLength, right.m_nWordLength);
        for (uint32_t i = 0; i < nCommon; ++i)
        {
            // Only A to Z are folded. Bytes of UTF-8 letters are compared as they are, so "É" and
            // "é" stay different. Readers search the .idx by halving, so a file sorted by another
            // rule would hide words from them.
            const int x = a[i] >= 'A' && a[i] <= 'Z' ? a[i] - 'A' + 'a' : a[i];
            const int y = b[i] >= 'A' && b[i] <= 'Z' ? b[i] - 'A' + 'a' : b[i];
            if (x != y)
                return x < y;
        }
        if (left.m_nWordLength != right.m_nWordLength)
            return left.m_nWordLength < right.m_nWordLength;
        // Reached when the words differ at most in ASCII case. The byte order then decides, so
        // "Anna" comes before "anna", and only identical words remain equal.
        return BytesLess(left, right);
    }

private:
    std::string m_strPool;
    std::vector<IndexWord> m_vecWords;
};

// Appends the highest byte first, whatever the machine's own order: 258 becomes 00 00 01 02.
// StarDict's .idx stores its numbers this way.
void PutBe32(std::vector<unsigned char>& vec, uint32_t nValue)
{
    for (int i = 3; i >= 0; --i)
        vec.push_back(static_cast<unsigned char>((nValue >> (8 * i)) & 0xFF));
}

// An .ifo value on one line: line ends become <br> (StarDict's own convention for descriptions).
std::string IfoValue(const std::string& strValue)
{
    // An .ifo file holds one key=value per line, so a line end in a value would start a false key.
    // '\r' is dropped, which makes CR LF a single <br>. The short name of a dictd export passes
    // through here too.
    std::string strOut;
    for (char c : strValue)
    {
        if (c == '\n')
            strOut += "<br>";
        else if (c != '\r')
            strOut += c;
    }
    return strOut;
}

// Where the files of an export go, one after the other: into ExportFiles in memory,
// or each into a temporary file beside its final name (strBase + suffix), all
// renamed into place by Commit once every one is whole. Temporary files that are not
// committed are removed.
class CExportSink
{
public:
    // A set m_pMemory is what tells the two modes apart in every method. The vector belongs to the
    // caller and must outlive the sink.
    explicit CExportSink(std::vector<ExportFile>& vecMemory)
        : m_pMemory(&vecMemory), m_pFile(nullptr), m_bFailed(false)
    {
    }
    explicit CExportSink(const std::string& strBase)
        : m_pMemory(nullptr), m_strBase(strBase), m_pFile(nullptr), m_bFailed(false)
    {
    }
    // Covers every way out without a Commit: a file still open after a failure is closed first,
    // since Windows does not delete an open file, and then the temporaries go.
    ~CExportSink()
    {
        if (m_pFile != nullptr)
            std::fclose(m_pFile);
        RemoveTemporaries();
    }
    // A copy would close the same FILE and remove the same temporaries a second time.
    CExportSink(const CExportSink&) = delete;
    CExportSink& operator=(const CExportSink&) = delete;

    // Starts the file with the suffix (".idx", ".dict.dz"; "" for TSV and JSON).
    bool Begin(const std::string& strSuffix, std::string& strReason)
    {
        // Files are written one at a time: Begin, any number of Writes, End. The failure flag
        // belongs to the current file, so it starts anew here.
        m_bFailed = false;
        if (m_pMemory != nullptr)
        {
            m_pMemory->push_back(ExportFile{strSuffix, {}});
            return true;
        }
        const std::filesystem::path pathBase = PathFromUtf8(m_strBase);
        std::error_code error;
        // The folder is made once, before the first file. Its error is not looked at, because the
        // open below then fails and gives the reason.
        if (m_vecTemporaries.empty() && pathBase.has_parent_path())
            std::filesystem::create_directories(pathBase.parent_path(), error);
        const std::filesystem::path pathTemporary = PathFromUtf8(m_strBase + strSuffix + ".tmp");
        // Both lists grow together, so that Commit can pair them by index. The path is noted
        // before the file is opened, so the destructor also covers a file that was created but not
        // finished; removing one that does not exist does no harm.
        m_vecSuffixes.push_back(strSuffix);
        m_vecTemporaries.push_back(pathTemporary);
        m_pFile = OpenFile(pathTemporary, "wb");
        if (m_pFile == nullptr)
        {
            strReason = PathToUtf8(pathTemporary) + ": cannot write";
            return false;
        }
        return true;
    }
    void Write(const void* pData, std::size_t nSize)
    {
        // An empty vector may give a null pointer, which is kept away from the pointer arithmetic
        // and fwrite below.
        if (nSize == 0)
            return;
        const unsigned char* p = static_cast<const unsigned char*>(pData);
        // The bytes go to the file that Begin added last.
        if (m_pMemory != nullptr)
            m_pMemory->back().m_vecBytes.insert(m_pMemory->back().m_vecBytes.end(), p, p + nSize);
        else if (!m_bFailed && m_pFile != nullptr)
            m_bFailed = std::fwrite(p, 1, nSize, m_pFile) != nSize;
    }
    void Write(const std::string& str) { Write(str.data(), str.size()); }
    // Has the form of the plain function pointer that CDictzipWriter::Finish takes; pUser carries
    // the sink, which a member function would otherwise get as this.
    static void WriteBytes(void* pUser, const unsigned char* pData, std::size_t nSize)
    {
        static_cast<CExportSink*>(pUser)->Write(pData, nSize);
    }
    // Ends the file begun last; false with a reason when it could not be written whole.
    bool End(std::string& strReason)
    {
        if (m_pMemory != nullptr)
            return true;
        // Read before the file is closed, since m_pFile is set to null below.
        bool bWritten = m_pFile != nullptr && !m_bFailed;
        if (m_pFile != nullptr)
            bWritten = std::fclose(m_pFile) == 0 && bWritten;
        // Keeps the destructor from closing the file again.
        m_pFile = nullptr;
        if (!bWritten)
            strReason = PathToUtf8(m_vecTemporaries.back()) + ": cannot write";
        return bWritten;
    }
    // Renames every file into place; the other form of the text (".dict" for
    // ".dict.dz" and the other way round) is removed so that readers never pick a
    // stale one. False with a reason when a file cannot be renamed.
    bool Commit(std::string& strReason)
    {
        // To be called after the last End, when no file is open. The loop stops at the first file
        // that cannot be renamed, and the destructor removes the temporaries that are left. In
        // memory mode the list is empty and this succeeds at once.
        bool bSound = true;
        std::error_code error;
        for (std::size_t i = 0; i < m_vecTemporaries.size() && bSound; ++i)
        {
            const std::string& strSuffix = m_vecSuffixes[i];
            if (!MoveIntoPlace(m_vecTemporaries[i], PathFromUtf8(m_strBase + strSuffix), strReason))
                bSound = false;
            if (strSuffix == ".dict" || strSuffix == ".dict.dz")
                std::filesystem::remove(
                    PathFromUtf8(m_strBase + (strSuffix == ".dict" ? ".dict.dz" : ".dict")), error);
        }
        // From here on the files stand under their final names, and the destructor has nothing to
        // remove.
        if (bSound)
            m_vecTemporaries.clear();
        return bSound;
    }

private:
    void RemoveTemporaries()
    {
        // The form with an error code is used because this runs in the destructor, where an
        // exception would end the program.
        std::error_code error;
        for (const std::filesystem::path& path : m_vecTemporaries)
            std::filesystem::remove(path, error);
        m_vecTemporaries.clear();
    }

    std::vector<ExportFile>* m_pMemory;
    std::string m_strBase;
    std::vector<std::string> m_vecSuffixes;
    std::vector<std::filesystem::path> m_vecTemporaries;
    std::FILE* m_pFile;
    bool m_bFailed;
};

// The text of the entries, compressed as it comes or kept plain.
class CDictText
{
public:
    // The choice is fixed for the object's life: Append, Size and Finish must all use the same one
    // of the two stores.
    explicit CDictText(bool bCompress) : m_bCompress(bCompress) {}
    void Append(const std::string& strText)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(strText.data());
        if (m_bCompress)
            m_zip.Append(p, strText.size());
        else
            m_vecPlain.insert(m_vecPlain.end(), p, p + strText.size());
    }
    // Counts the text before compression in both modes. Index offsets refer to this plain text,
    // also for a .dict.dz, so the same index serves either form.
    uint64_t Size() const { return m_bCompress ? m_zip.TextSize() : m_vecPlain.size(); }
    // Writes the text as one file of the sink, to be called once, after the last Append. When it
    // fails halfway the file stays open in the sink, whose destructor closes and removes it.
    bool Finish(CExportSink& sink, std::string& strReason)
    {
        if (!sink.Begin(m_bCompress ? ".dict.dz" : ".dict", strReason))
            return false;
        if (!m_bCompress)
        {
            sink.Write(m_vecPlain.data(), m_vecPlain.size());
            // Assigning a new vector gives the memory back at once, which clear() would not do.
            m_vecPlain = std::vector<unsigned char>();
        }
        else if (!m_zip.Finish(&CExportSink::WriteBytes, &sink, strReason))
            return false;
        return sink.End(strReason);
    }

private:
    bool m_bCompress;
    std::vector<unsigned char> m_vecPlain;
    CDictzipWriter m_zip;
};

// What the writers share while the glossary is visited.
struct ExportState
{
    // A pointer to the caller's options, which have to outlive the state.
    const ExportOptions* m_pOptions;
    // The text and the word pool are used by StarDict and dictd; TSV and JSON leave both empty and
    // collect in m_strOut.
    CDictText m_text;
    CWordPool m_pool;
    std::string m_strOut;  // TSV and JSON
    // Counted by VisitJson, which needs to know whether an entry is the first.
    std::size_t m_nNames;
    explicit ExportState(const ExportOptions& options)
        : m_pOptions(&options), m_text(options.m_bCompress), m_nNames(0)
    {
    }
    void AddText(const std::string& strWord, const std::string& strText)
    {
        // The offset is the text's size before this text is appended. In the other order each word
        // would point to the end of its own text.
        m_pool.Add(strWord, m_text.Size(), strText.size());
        m_text.Append(strText);
    }
};

void VisitStarDict(void* pUser, const DictEntry& entry)
{
    ExportState& state = *static_cast<ExportState*>(pUser);
    // One index word per entry, in the headword's own spelling. The text carries no terminator,
    // since the index holds its size.
    state.AddText(entry.m_strHeadword, ComposeDefinition(entry.m_vecRecords, entry.m_strHeadword));
}

void VisitDictd(void* pUser, const DictEntry& entry)
{
    ExportState& state = *static_cast<ExportState*>(pUser);
    // The index word is in lower case for dictd's lookup, so the headword's own spelling is kept
    // as the first line of the text: "Anna" is indexed as "anna" and its text starts with "Anna".
    state.AddText(LowerCaseUtf8(entry.m_strHeadword),
                  entry.m_strHeadword + "\n" + ComposeDefinition(entry.m_vecRecords, entry.m_strHeadword) +
                      "\n");
}

void VisitTsv(void* pUser, const DictEntry& entry)
{
    ExportState& state = *static_cast<ExportState*>(pUser);
    // One line per record, not per entry. The first column is the record's own name, so records
    // grouped under one headword keep their different spellings. Fields follow, each behind a tab,
    // as many as the record has.
    for (const DictRecord& record : entry.m_vecRecords)
    {
        state.m_strOut += record.m_strName;
        for (const std::string& strField : record.m_vecFields)
            state.m_strOut += "\t" + strField;
        state.m_strOut += '\n';
    }
}

void VisitJson(void* pUser, const DictEntry& entry)
{
    ExportState& state = *static_cast<ExportState*>(pUser);
    // Starts as an array, because a default value would be null and the type of an entry's records
    // must not depend on their number.
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (const DictRecord& record : entry.m_vecRecords)
        records.push_back({{"name", record.m_strName}, {"fields", record.m_vecFields}});
    const nlohmann::ordered_json object = {{"name", entry.m_strHeadword}, {"records", records}};
    // The separator goes before each entry, because a visitor cannot know which entry is the last.
    // The first follows the "[" from MakeExport with a line end alone, so no comma is left over
    // and an empty glossary still gives a valid array.
    state.m_strOut += state.m_nNames++ == 0 ? "\n" : ",\n";
    // Without an indent each entry takes one line, so the file can be read or compared line by
    // line.
    state.m_strOut += object.dump();
}

bool FinishStarDict(ExportState& state, CExportSink& sink, std::string& strReason)
{
    const ExportOptions& options = *state.m_pOptions;
    // The size of the whole text bounds every offset and size in it, so this one test covers them
    // all. It counts uncompressed bytes: a small .dict.dz can still be refused.
    if (state.m_text.Size() > 0xFFFFFFFFu)
    {
        strReason = "the text is larger than 4 GB, beyond the 32-bit offsets of a StarDict index";
        return false;
    }
    CWordPool& pool = state.m_pool;
    std::vector<IndexWord>& vecWords = pool.Words();
    // Equal words keep the order they were added in, as a stable sort would keep them,
    // without its buffer of half the words.
    std::sort(vecWords.begin(), vecWords.end(),
              [&pool](const IndexWord& left, const IndexWord& right) {
                  // Two words are equal when neither is less. StarDictLess ends with a byte
                  // comparison, so AddedBefore decides among identical words only, and the result
                  // does not depend on how std::sort works inside.
                  return pool.StarDictLess(left, right) ||
                         (!pool.StarDictLess(right, left) && AddedBefore(left, right));
              });
    uint64_t nIdxSize = 0;
    // The word, its closing zero, and four bytes each for offset and size: "Anna" takes 4 + 1 + 4
    // + 4 = 13. This must match what the loop over vecEntry writes, as StarDict checks the .idx
    // against the figure in the .ifo.
    for (const IndexWord& word : vecWords)
        nIdxSize += word.m_nWordLength + 1 + 4 + 4;
    std::string strIfo = "StarDict's dict ifo file\nversion=3.0.0\n";
    strIfo += "bookname=" + IfoValue(options.m_strName) + "\n";
    strIfo += "wordcount=" + std::to_string(vecWords.size()) + "\n";
    strIfo += "idxfilesize=" + std::to_string(nIdxSize) + "\n";
    // Says that every entry is a single plain text, so the texts in the .dict carry no type mark
    // of their own.
    strIfo += "sametypesequence=m\n";
    // Optional keys are left out when empty, not written without a value.
    if (!options.m_strInfo.empty())
        strIfo += "description=" + IfoValue(options.m_strInfo) + "\n";
    if (!options.m_strUrl.empty())
        strIfo += "website=" + IfoValue(options.m_strUrl) + "\n";
    if (!sink.Begin(".ifo", strReason))
        return false;
    sink.Write(strIfo);
    // The .ifo is ended before the .idx begins: the sink holds one open file at a time.
    if (!sink.End(strReason) || !sink.Begin(".idx", strReason))
        return false;
    // One buffer for all words: assign replaces the contents and keeps the memory.
    std::vector<unsigned char> vecEntry;
    for (const IndexWord& word : vecWords)
    {
        vecEntry.assign(pool.Data(word), pool.Data(word) + word.m_nWordLength);
        vecEntry.push_back(0);
        // The cast loses nothing, since the text was found above to fit 32 bits.
        PutBe32(vecEntry, static_cast<uint32_t>(word.m_nOffset));
        PutBe32(vecEntry, word.m_nSize);
        sink.Write(vecEntry.data(), vecEntry.size());
    }
    // && keeps the order: the text is begun only when the .idx is whole.
    return sink.End(strReason) && state.m_text.Finish(sink, strReason);
}

bool FinishDictd(ExportState& state, CExportSink& sink, std::string& strReason)
{
    CWordPool& pool = state.m_pool;
    std::vector<IndexWord>& vecWords = pool.Words();
    // dictd searches its index by halving, so the order is a condition for finding words at all.
    // The 00-database entries are sorted in among the names.
    std::sort(vecWords.begin(), vecWords.end(),
              [&pool](const IndexWord& left, const IndexWord& right) {
                  // Since VisitDictd lowers the words, "Anna" and "ANNA" may give identical ones;
                  // AddedBefore keeps these in the order of the glossary.
                  return pool.BytesLess(left, right) ||
                         (!pool.BytesLess(right, left) && AddedBefore(left, right));
              });
    if (!sink.Begin(".index", strReason))
        return false;
    std::string strLine;
    for (const IndexWord& word : vecWords)
    {
        // A line is word, offset and size with tabs between: "anna" at offset 1000 with 64 bytes
        // is written as anna, Po, BA.
        strLine.assign(pool.Data(word), word.m_nWordLength);
        strLine += '\t';
        strLine += EncodeDictdNumber(word.m_nOffset);
        strLine += '\t';
        strLine += EncodeDictdNumber(word.m_nSize);
        strLine += '\n';
        sink.Write(strLine);
    }
    return sink.End(strReason) && state.m_text.Finish(sink, strReason);
}

// A record from a record of a database that the dump reads: its name and the fields of its line, in UTF-8.
void ReadRecordOf(const DumpRecord& dumped, DictRecord& record)
{
    // Fills a record the caller provides. The spans in dumped are converted into strings of its
    // own, so the record does not depend on the reader's next step.
    record.m_strName = Cp1252ToUtf8(dumped.m_pName, dumped.m_nNameLength);
    record.m_vecFields.clear();
    CFieldSplitter splitter(dumped.m_pLine, dumped.m_nLineLength);
    const char* pField = nullptr;
    std::size_t nField = 0;
    while (splitter.Next(pField, nField))
        record.m_vecFields.push_back(Cp1252ToUtf8(pField, nField));
}

bool IsFolder(const std::string& strPath)
{
    // With the error code, a path that does not exist gives false instead of an exception. Load
    // then takes it for a source file, and reading it supplies the message.
    std::error_code error;
    return std::filesystem::is_directory(PathFromUtf8(strPath), error);
}
}  // namespace

bool ParseDictFormat(const std::string& strName, DictFormat& format)
{
    // The comparison is exact, so "TSV" is not known. For an unknown name format keeps its value,
    // and the caller has to look at the result.
    static const struct
    {
        const char* m_pszName;
        DictFormat m_format;
    } s_aFormats[] = {{"stardict", DictFormat::StarDict},
                      {"dictd", DictFormat::Dictd},
                      {"tsv", DictFormat::Tsv},
                      {"json", DictFormat::Json}};
    for (const auto& entry : s_aFormats)
    {
        if (strName == entry.m_pszName)
        {
            format = entry.m_format;
            return true;
        }
    }
    return false;
}

std::string EncodeDictdNumber(uint64_t nValue)
{
    std::string strDigits;
    // The loop runs at least once, so 0 gives "A" and not an empty string.
    do
    {
        // The lowest six bits come first and each later digit goes in front: 1000 is 15 * 64 + 40,
        // which gives 'o', then 'P' before it, "Po". There is no padding.
        strDigits.insert(strDigits.begin(), kBase64Digits[nValue & 63]);
        nValue >>= 6;
    } while (nValue != 0);
    return strDigits;
}

CExportGlossary::CExportGlossary() : m_bDatabase(false), m_reader(kMaxRecordTextSize) {}

// A folder is taken as a database, any other path as a source file. m_bDatabase records which, and
// ForEachEntry follows it, so a Load has to succeed before entries are visited.
bool CExportGlossary::Load(const std::string& strInput, std::vector<std::string>& vecProblems)
{
    m_strInput = strInput;
    std::string strReason;
    m_bDatabase = IsFolder(strInput);
    if (m_bDatabase)
    {
        // This opens the record tables but does not go through the records. Damaged ones come to
        // light in ForEachEntry, which can therefore fail after a successful Load.
        if (OpenRecordsOfOneBuild(strInput, m_cor, m_ext, strReason))
            return true;
        vecProblems.push_back(strReason);
        return false;
    }
    // The source goes straight into the reader's buffer, as ngdb build reads it.
    const std::filesystem::path path = PathFromUtf8(strInput);
    std::uintmax_t nSize = 0;
    unsigned char* pBuffer = nullptr;
    // The order counts: the size is needed for the buffer, and the buffer for the read. A null
    // buffer is the one failure that sets no reason, hence the "not enough memory" below.
    if (!GetFileSize(path, nSize, strReason) ||
        (pBuffer = m_reader.PrepareBuffer(static_cast<std::size_t>(nSize))) == nullptr ||
        !ReadFileInto(path, pBuffer, static_cast<std::size_t>(nSize), strReason))
    {
        vecProblems.push_back(strInput + ": " + (strReason.empty() ? "not enough memory" : strReason));
        return false;
    }
    m_reader.ReadPrepared(static_cast<std::size_t>(nSize));
    return Prepare(strInput, vecProblems);
}

bool CExportGlossary::LoadSourceBytes(const unsigned char* pData, std::size_t nSize,
                                      std::vector<std::string>& vecProblems)
{
    m_bDatabase = false;
    m_reader.ReadBytes(pData, nSize);
    // There is no file name to show, so messages begin with "source", as in "source:12: ...".
    return Prepare("source", vecProblems);
}

bool CExportGlossary::Prepare(const std::string& strWhat, std::vector<std::string>& vecProblems)
{
    // Drops the groups of an earlier load, whose indexes would not fit the new entries.
    m_vecGroupStarts.clear();
    // One bad line refuses the whole source, so an export never silently lacks a name. Every
    // problem the reader kept is passed on with its line.
    if (m_reader.ProblemCount() > 0)
    {
        for (const SourceProblem& problem : m_reader.Problems())
            vecProblems.push_back(strWhat + ":" + std::to_string(problem.m_nLine) + ": " +
                                  problem.m_strReason);
        return false;
    }
    // Grouping compares neighbours only, so entries with one key must stand together first.
    m_reader.SortEntries();
    const CLargeArray<SourceEntry>& aEntries = m_reader.Entries();
    for (std::size_t i = 0; i < aEntries.size(); ++i)
    {
        // Entries with the keys a, a, b give the starts 0 and 2. Each group runs to the next
        // start, so it has at least one entry; an empty source gives no groups.
        if (i == 0 || !m_reader.SameKey(aEntries[i - 1], aEntries[i]))
            m_vecGroupStarts.push_back(i);
    }
    return true;
}

// Calls fnEntry once per name, with all its records. The entry is reused for the next name, so a
// visitor must copy what it wants to keep. On false some entries may have been visited already,
// and the caller must drop what it made of them.
bool CExportGlossary::ForEachEntry(void (*fnEntry)(void* pUser, const DictEntry& entry), void* pUser,
                                   std::vector<std::string>& vecProblems) const
{
    if (m_bDatabase)
    {
        // The records the dump reads, grouped into names: consecutive records with one key.
        std::vector<std::string> vecDumpProblems;
        CDumpReader reader(m_cor, m_ext, vecDumpProblems);
        DictEntry entry;
        // Holds the key of the group being gathered. Its first value is not used for a decision,
        // because an entry without records always starts a group.
        char szEntryKey[kIndexKeySize] = {};
        char szKey[kIndexKeySize];
        DumpRecord dumped;
        // Next is not called when Open fails; the check of the problem count after the loop deals
        // with that case too.
        for (bool bRead = reader.Open(); bRead && reader.Next(dumped);)
        {
            MakeNameKey(reinterpret_cast<const unsigned char*>(dumped.m_pName), dumped.m_nNameLength, szKey);
            // The names are compared by key, not by spelling, so spellings that make the same key
            // fall into one entry, as they do for a source in Prepare.
            const bool bFirst =
                entry.m_vecRecords.empty() || std::memcmp(szKey, szEntryKey, kIndexKeySize) != 0;
            // A new key ends the group before it, which is handed over before its records are
            // cleared for the new one.
            if (bFirst && !entry.m_vecRecords.empty())
            {
                fnEntry(pUser, entry);
                entry.m_vecRecords.clear();
            }
            entry.m_vecRecords.emplace_back();
            ReadRecordOf(dumped, entry.m_vecRecords.back());
            // The first record of a group gives the entry its headword, here as in the branch for
            // sources. This has to follow ReadRecordOf, which supplies the name.
            if (bFirst)
            {
                std::memcpy(szEntryKey, szKey, kIndexKeySize);
                entry.m_strHeadword = entry.m_vecRecords.back().m_strName;
            }
        }
        // Checked when the loop is over, so that all problems are reported together and not just
        // the first.
        if (reader.ProblemCount() > 0)
        {
            for (const std::string& strProblem : vecDumpProblems)
                vecProblems.push_back(m_strInput + ": " + strProblem);
            vecProblems.push_back(m_strInput +
                                  ": records that no export can hold (see ngdb check and ngdb dump)");
            return false;
        }
        // No further key follows the last group, so the loop has not handed it over. An empty
        // database has no records here and calls nothing.
        if (!entry.m_vecRecords.empty())
            fnEntry(pUser, entry);
        return true;
    }
    const CLargeArray<SourceEntry>& aEntries = m_reader.Entries();
    DictEntry entry;
    for (std::size_t n = 0; n < m_vecGroupStarts.size(); ++n)
    {
        // With the starts 0 and 2 and three entries, the first group covers 0 and 1, and the
        // second ends at the size, covering 2.
        const std::size_t nEnd = n + 1 < m_vecGroupStarts.size() ? m_vecGroupStarts[n + 1] : aEntries.size();
        entry.m_vecRecords.clear();
        for (std::size_t i = m_vecGroupStarts[n]; i < nEnd; ++i)
            entry.m_vecRecords.push_back(RecordOf(m_reader.LineOf(aEntries[i])));
        // front() is there because Prepare makes no empty group.
        entry.m_strHeadword = entry.m_vecRecords.front().m_strName;
        fnEntry(pUser, entry);
    }
    return true;
}

namespace
{
// Gathers the whole export in ExportState first and turns to the sink only after every entry was
// read. A glossary that fails halfway therefore leaves no file begun.
bool MakeExport(const CExportGlossary& glossary, const ExportOptions& options, CExportSink& sink,
                std::string& strReason)
{
    ExportState state(options);
    std::vector<std::string> vecProblems;
    void (*fnVisit)(void*, const DictEntry&) = nullptr;
    switch (options.m_format)
    {
        case DictFormat::StarDict:
            fnVisit = &VisitStarDict;
            break;
        case DictFormat::Dictd:
            // The database's own entries, as dictd and its clients read them: the
            // short name after its headword line, the others as they stand.
            state.AddText("00-database-allchars", "\n");
            state.AddText("00-database-utf8", "\n");
            state.AddText("00-database-short",
                          "00-database-short\n     " + IfoValue(options.m_strName) + "\n");
            state.AddText("00-database-info", options.m_strInfo + "\n");
            state.AddText("00-database-url", options.m_strUrl + "\n");
            fnVisit = &VisitDictd;
            break;
        case DictFormat::Tsv:
            fnVisit = &VisitTsv;
            break;
        case DictFormat::Json:
            // The closing bracket is added below, after the last entry, when the visiting has
            // succeeded.
            state.m_strOut = "[";
            fnVisit = &VisitJson;
            break;
    }
    if (!glossary.ForEachEntry(fnVisit, &state, vecProblems))
    {
        strReason.clear();
        // Problems are joined with line ends between them and none at the end, since the callers
        // print one themselves.
        for (const std::string& strProblem : vecProblems)
            strReason += (strReason.empty() ? "" : "\n") + strProblem;
        return false;
    }
    if (options.m_format == DictFormat::StarDict)
        return FinishStarDict(state, sink, strReason);
    if (options.m_format == DictFormat::Dictd)
        return FinishDictd(state, sink, strReason);
    if (options.m_format == DictFormat::Json)
        state.m_strOut += "\n]\n";
    // TSV and JSON are a single file, so the suffix is empty and the output name is used just as
    // it was given.
    if (!sink.Begin("", strReason))
        return false;
    sink.Write(state.m_strOut);
    return sink.End(strReason);
}
}  // namespace

bool MakeExportFiles(const CExportGlossary& glossary, const ExportOptions& options,
                     std::vector<ExportFile>& vecFiles, std::string& strReason)
{
    // Makes the files of this export the only ones in the list, so a caller can rely on the first
    // one's index. After a failure the list may hold unfinished files.
    vecFiles.clear();
    CExportSink sink(vecFiles);
    return MakeExport(glossary, options, sink, strReason);
}

bool MoveIntoPlace(const std::filesystem::path& pathFrom, const std::filesystem::path& pathTo,
                   std::string& strReason)
{
    std::error_code error;
    std::filesystem::rename(pathFrom, pathTo, error);
    if (error)
    {
        // Windows replaces no file by a rename: the old one goes first.
        std::error_code ignored;
        std::filesystem::remove(pathTo, ignored);
        error.clear();
        std::filesystem::rename(pathFrom, pathTo, error);
    }
    if (!error)
        return true;
    // The message is built before the next call, which uses the same error object and would
    // overwrite the reason.
    strReason = PathToUtf8(pathTo) + ": cannot write: " + error.message();
    // A file that cannot take its place is removed, so no temporary stays behind even when the
    // caller has no sink to clear up.
    std::filesystem::remove(pathFrom, error);
    return false;
}

// Returns 0 when the export is written and 2 for any failure, with the reason on pErr. The
// progress line is cleared ahead of each message, so that the two do not mix on a terminal.
int ExportGlossary(const std::string& strInput, const ExportOptions& options, std::FILE* pOut,
                   std::FILE* pErr)
{
    CProgress progress(pErr, options.m_bProgress);
    progress.Step("reading " + strInput);
    CExportGlossary glossary;
    std::vector<std::string> vecProblems;
    if (!glossary.Load(strInput, vecProblems))
    {
        progress.Clear();
        for (const std::string& strProblem : vecProblems)
            std::fprintf(pErr, "%s\n", strProblem.c_str());
        std::fprintf(pErr, "ngdb export: nothing written\n");
        return 2;
    }
    progress.Step("writing the " + std::string(options.m_bCompress ? "compressed " : "") + "files");
    std::string strReason;
    // Only these formats fit on a single stream; StarDict and dictd need several files, so "-" has
    // no special meaning for them.
    const bool bOneFile = options.m_format == DictFormat::Tsv || options.m_format == DictFormat::Json;
    if (options.m_strOut == "-" && bOneFile)
    {
        std::vector<ExportFile> vecFiles;
        // Made whole in memory first, so that a failure leaves pOut untouched and a program
        // reading from it never gets half an export.
        if (!MakeExportFiles(glossary, options, vecFiles, strReason))
        {
            progress.Clear();
            std::fprintf(pErr, "%s\nngdb export: nothing written\n", strReason.c_str());
            return 2;
        }
        progress.Clear();
        // The first file exists, since a successful one-file export has called Begin once.
        const std::vector<unsigned char>& vecBytes = vecFiles[0].m_vecBytes;
        // The flush is part of the test: stdio may accept all the bytes and fail only when it
        // passes them on, for example to a full disk.
        if (std::fwrite(vecBytes.data(), 1, vecBytes.size(), pOut) != vecBytes.size() ||
            std::fflush(pOut) != 0)
        {
            std::fprintf(pErr, "ngdb export: cannot write the output\n");
            return 2;
        }
        return 0;
    }
    // The files are written as they are made, each under a temporary name, and
    // renamed into place once all are whole.
    CExportSink sink(options.m_strOut);
    if (!MakeExport(glossary, options, sink, strReason))
    {
        progress.Clear();
        std::fprintf(pErr, "%s\nngdb export: nothing written\n", strReason.c_str());
        return 2;
    }
    progress.Clear();
    // Nothing appears under a final name before this point, so an export that failed while it was
    // being made leaves the files of an earlier one as they were.
    if (!sink.Commit(strReason))
    {
        std::fprintf(pErr, "ngdb export: %s; nothing written\n", strReason.c_str());
        return 2;
    }
    return 0;
}
