// CExportGlossary and the StarDict, dictd, TSV and JSON writers.
#include "tools/ngdb/DictExport.h"

#include "engine/IndexFormat.h"
#include "engine/RecordFormat.h"
#include "engine/TableFiles.h"
#include "tools/ngdb/ByteWriter.h"
#include "tools/ngdb/Cp1252.h"
#include "tools/ngdb/DbDumper.h"
#include "tools/ngdb/Dictzip.h"
#include "tools/ngdb/FileIo.h"
#include "tools/ngdb/Progress.h"
#include "tools/ngdb/TableImage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace
{
// Turns a glossary, read from a source file or a database folder, into the files of one of four
// dictionary formats. ExportGlossary runs the whole path: Load fills the reader, Prepare sorts its
// entries and marks where each name begins, MakeExportFiles builds the output in memory, and the
// bytes then go to the output stream or through temporary files to their final names. GetEntry and
// AppendSourceLines depend on the groups that Prepare makes, so a load must have succeeded before
// they are called. Text leaves the reader as code page 1252 and is converted to UTF-8 on the way
// out.
constexpr const char* kBase64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Utf8Of(const unsigned char* p, std::size_t n)
{
    return Cp1252ToUtf8(reinterpret_cast<const char*>(p), n);
}

// A record from its converted source line.
DictRecord RecordOf(const SourceLine& line)
{
    DictRecord record;
    record.m_strName = Utf8Of(line.m_pName, line.m_nNameLength);
    std::size_t nBegin = 0;
    // Runs one step past the last byte so that the final field, which no tab follows, is stored
    // too. "a\tb" gives "a" and "b", a trailing tab gives an empty last field, and an empty line
    // part gives one empty field.
    for (std::size_t i = 0; i <= line.m_nFieldsLength; ++i)
    {
        // The end test must come first: it keeps the byte after the fields from being read.
        if (i == line.m_nFieldsLength || line.m_pFields[i] == '\t')
        {
            record.m_vecFields.push_back(Utf8Of(line.m_pFields + nBegin, i - nBegin));
            nBegin = i + 1;
        }
    }
    return record;
}

// One word of an index: its headword in a pool, its text in the data.
struct IndexWord
{
    // An offset and not a pointer, because the pool's string can move in memory while it grows.
    std::size_t m_nWordAt;
    std::size_t m_nWordLength;
    // Offset and size count bytes of the uncompressed text, also when the text is then written as
    // dictzip.
    uint64_t m_nOffset;
    uint64_t m_nSize;
};

// Keeps the headwords back to back in one string, with a small fixed-size record for each. Sorting
// Words() moves only these records; the string stays as it is, so their offsets remain right.
class CWordPool
{
public:
    void Add(const std::string& strWord, uint64_t nOffset, uint64_t nSize)
    {
        // The pool's size is the start of the new word only as long as the word has not been
        // appended, so this line must stay ahead of the next.
        m_vecWords.push_back(IndexWord{m_strPool.size(), strWord.size(), nOffset, nSize});
        m_strPool += strWord;
    }
    std::string Word(const IndexWord& word) const
    {
        return m_strPool.substr(word.m_nWordAt, word.m_nWordLength);
    }
    // The word is not NUL-terminated here: the next one follows directly, so callers must stop
    // after m_nWordLength bytes. A later Add may invalidate the pointer.
    const char* Data(const IndexWord& word) const { return m_strPool.data() + word.m_nWordAt; }
    std::vector<IndexWord>& Words() { return m_vecWords; }

private:
    std::string m_strPool;
    std::vector<IndexWord> m_vecWords;
};

// Appends the value with its highest byte first, whatever the machine's own order: 0x01020304
// becomes 01 02 03 04.
void PutBe32(std::vector<unsigned char>& vec, uint32_t nValue)
{
    for (int i = 3; i >= 0; --i)
        vec.push_back(static_cast<unsigned char>((nValue >> (8 * i)) & 0xFF));
}

void Append(std::vector<unsigned char>& vec, const std::string& str)
{
    vec.insert(vec.end(), str.begin(), str.end());
}

// An .ifo value on one line: line ends become <br> (StarDict's own convention for descriptions).
std::string IfoValue(const std::string& strValue)
{
    std::string strOut;
    for (char c : strValue)
    {
        // Dropping '\r' makes "\r\n" a single <br>. A raw line end would break the value off and
        // start a new key line.
        if (c == '\n')
            strOut += "<br>";
        else if (c != '\r')
            strOut += c;
    }
    return strOut;
}

bool CompressInto(ExportFile& file, const std::vector<unsigned char>& vecText, bool bCompress,
                  std::string& strReason)
{
    if (!bCompress)
    {
        file.m_vecBytes = vecText;
        return true;
    }
    return CompressDictzip(vecText.data(), vecText.size(), file.m_vecBytes, strReason);
}

// Lays the definitions down in glossary order and sorts only the index, which works because each
// index word carries its own offset. Files are handed over only after compression has succeeded,
// so a failure adds none.
bool MakeStarDict(const CExportGlossary& glossary, const ExportOptions& options,
                  std::vector<ExportFile>& vecFiles, std::string& strReason)
{
    std::vector<unsigned char> vecText;
    CWordPool pool;
    DictEntry entry;
    for (std::size_t n = 0; n < glossary.NameCount(); ++n)
    {
        glossary.GetEntry(n, entry);
        const std::string strDefinition = ComposeDefinition(entry.m_vecRecords, entry.m_strHeadword);
        // The text's current size is this definition's offset, so the word has to be added before
        // the definition is appended.
        pool.Add(entry.m_strHeadword, vecText.size(), strDefinition.size());
        Append(vecText, strDefinition);
    }
    // No offset or size can exceed the length of the whole text, so this one check covers both
    // narrowing casts to 32 bits below.
    if (vecText.size() > 0xFFFFFFFFu)
    {
        strReason = "the text is larger than 4 GB, beyond the 32-bit offsets of a StarDict index";
        return false;
    }
    std::vector<IndexWord>& vecWords = pool.Words();
    // StarDict readers find words by binary search, so the index must follow their comparison and
    // not plain byte order. The stable sort keeps words that compare equal in glossary order.
    std::stable_sort(vecWords.begin(), vecWords.end(),
                     [&pool](const IndexWord& left, const IndexWord& right)
                     { return CompareStarDictWords(pool.Word(left), pool.Word(right)) < 0; });
    ExportFile idx{".idx", {}};
    for (const IndexWord& word : vecWords)
    {
        // An index entry is the word, a NUL, then offset and size of four bytes each: a
        // three-letter word takes 3 + 1 + 8 = 12 bytes.
        idx.m_vecBytes.insert(idx.m_vecBytes.end(), pool.Data(word), pool.Data(word) + word.m_nWordLength);
        idx.m_vecBytes.push_back(0);
        PutBe32(idx.m_vecBytes, static_cast<uint32_t>(word.m_nOffset));
        PutBe32(idx.m_vecBytes, static_cast<uint32_t>(word.m_nSize));
    }
    ExportFile ifo{".ifo", {}};
    std::string strIfo = "StarDict's dict ifo file\nversion=3.0.0\n";
    strIfo += "bookname=" + IfoValue(options.m_strName) + "\n";
    strIfo += "wordcount=" + std::to_string(vecWords.size()) + "\n";
    // The size of the finished index is recorded here, which is why the .ifo text is put together
    // after the .idx bytes although it is handed over first.
    strIfo += "idxfilesize=" + std::to_string(idx.m_vecBytes.size()) + "\n";
    // Declares each definition to be one plain UTF-8 text, so the data holds neither type bytes
    // nor terminators, and the sizes in the index are the bare text lengths.
    strIfo += "sametypesequence=m\n";
    if (!options.m_strInfo.empty())
        strIfo += "description=" + IfoValue(options.m_strInfo) + "\n";
    if (!options.m_strUrl.empty())
        strIfo += "website=" + IfoValue(options.m_strUrl) + "\n";
    Append(ifo.m_vecBytes, strIfo);
    ExportFile dict{options.m_bCompress ? ".dict.dz" : ".dict", {}};
    if (!CompressInto(dict, vecText, options.m_bCompress, strReason))
        return false;
    vecFiles.push_back(std::move(ifo));
    vecFiles.push_back(std::move(idx));
    vecFiles.push_back(std::move(dict));
    return true;
}

bool MakeDictd(const CExportGlossary& glossary, const ExportOptions& options,
               std::vector<ExportFile>& vecFiles, std::string& strReason)
{
    std::vector<unsigned char> vecText;
    CWordPool pool;
    // Adds the word before its text for the same reason as in MakeStarDict: the offset is the
    // text's size before the append.
    auto AddEntry = [&](const std::string& strWord, const std::string& strData)
    {
        pool.Add(strWord, vecText.size(), strData.size());
        Append(vecText, strData);
    };
    // The database's own entries, as dictd and its clients read them: the short
    // name after its headword line, the others as they stand.
    AddEntry("00-database-allchars", "\n");
    // Tells dictd that the headwords are UTF-8.
    AddEntry("00-database-utf8", "\n");
    AddEntry("00-database-short", "00-database-short\n     " + IfoValue(options.m_strName) + "\n");
    // Without an info text the entry is still written, as a lone line end; the .ifo file leaves
    // its optional keys out instead.
    AddEntry("00-database-info", options.m_strInfo + "\n");
    AddEntry("00-database-url", options.m_strUrl + "\n");
    DictEntry entry;
    for (std::size_t n = 0; n < glossary.NameCount(); ++n)
    {
        glossary.GetEntry(n, entry);
        // The index holds the lower-case form for searching, so the spelling to be shown is put as
        // the first line of the text.
        AddEntry(LowerCaseUtf8(entry.m_strHeadword),
                 entry.m_strHeadword + "\n" + ComposeDefinition(entry.m_vecRecords, entry.m_strHeadword) +
                     "\n");
    }
    std::vector<IndexWord>& vecWords = pool.Words();
    // Orders by byte value, with non-ASCII UTF-8 bytes after all ASCII ones. The "00-database"
    // entries take part in the sort like the names.
    std::stable_sort(vecWords.begin(), vecWords.end(),
                     [&pool](const IndexWord& left, const IndexWord& right)
                     { return pool.Word(left) < pool.Word(right); });
    ExportFile index{".index", {}};
    for (const IndexWord& word : vecWords)
    {
        index.m_vecBytes.insert(index.m_vecBytes.end(), pool.Data(word),
                                pool.Data(word) + word.m_nWordLength);
        // Offsets are written as digits of variable length, so this format needs no 4 GB check.
        Append(index.m_vecBytes,
               "\t" + EncodeDictdNumber(word.m_nOffset) + "\t" + EncodeDictdNumber(word.m_nSize) + "\n");
    }
    ExportFile dict{options.m_bCompress ? ".dict.dz" : ".dict", {}};
    if (!CompressInto(dict, vecText, options.m_bCompress, strReason))
        return false;
    vecFiles.push_back(std::move(index));
    vecFiles.push_back(std::move(dict));
    return true;
}

// The empty suffix makes the output path itself the file's name. The lines come out sorted and
// grouped by name, not in the order of the input.
void MakeTsv(const CExportGlossary& glossary, std::vector<ExportFile>& vecFiles)
{
    std::string strText;
    for (std::size_t n = 0; n < glossary.NameCount(); ++n)
        glossary.AppendSourceLines(n, strText);
    vecFiles.push_back(ExportFile{"", std::vector<unsigned char>(strText.begin(), strText.end())});
}

// Builds and dumps one name at a time, so that no JSON tree of the whole glossary is ever in
// memory; only the text grows.
void MakeJson(const CExportGlossary& glossary, std::vector<ExportFile>& vecFiles)
{
    std::string strText = "[";
    DictEntry entry;
    for (std::size_t n = 0; n < glossary.NameCount(); ++n)
    {
        glossary.GetEntry(n, entry);
        // The ordered type keeps the keys as inserted, "name" ahead of "fields"; the plain json
        // type would sort them.
        nlohmann::ordered_json records = nlohmann::ordered_json::array();
        for (const DictRecord& record : entry.m_vecRecords)
            records.push_back({{"name", record.m_strName}, {"fields", record.m_vecFields}});
        const nlohmann::ordered_json object = {{"name", entry.m_strHeadword}, {"records", records}};
        // The separator goes before an object, so no comma trails the last one. A glossary without
        // names gives "[", a line end and "]".
        strText += n == 0 ? "\n" : ",\n";
        strText += object.dump();
    }
    strText += "\n]\n";
    vecFiles.push_back(ExportFile{"", std::vector<unsigned char>(strText.begin(), strText.end())});
}

// With the error_code overload a missing path yields false and no exception; Load then tries it as
// a file and reports the read failure.
bool IsFolder(const std::string& strPath)
{
    std::error_code error;
    return std::filesystem::is_directory(PathFromUtf8(strPath), error);
}
}  // namespace

// Matches the exact lower-case name and leaves the format untouched when nothing matches.
bool ParseDictFormat(const std::string& strName, DictFormat& format)
{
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

// Takes six bits at a time from the low end and puts each digit in front, so the highest digit
// comes first, without padding. 1000 is 15 * 64 + 40, which gives "Po"; 64 gives "BA".
std::string EncodeDictdNumber(uint64_t nValue)
{
    std::string strDigits;
    // The test stands at the end so that 0 still gives one digit, "A".
    do
    {
        strDigits.insert(strDigits.begin(), kBase64Digits[nValue & 63]);
        nValue >>= 6;
    } while (nValue != 0);
    return strDigits;
}

CExportGlossary::CExportGlossary() : m_reader(kMaxRecordTextSize) {}

bool CExportGlossary::Load(const std::string& strInput, std::vector<std::string>& vecProblems)
{
    std::string strReason;
    if (!IsFolder(strInput))
    {
        std::vector<unsigned char> vecData;
        if (!ReadWholeFile(PathFromUtf8(strInput), vecData, 1, strReason))
        {
            vecProblems.push_back(strInput + ": " + strReason);
            return false;
        }
        if (!m_reader.ReadBytes(vecData.data(), vecData.size()))
            return Prepare(strInput, vecProblems);
        // Assigning an empty vector gives the file's memory back before the sort; clear() would
        // keep it allocated.
        vecData = std::vector<unsigned char>();
        return Prepare(strInput, vecProblems);
    }
    // A database: its records as source lines, through the engine, then read as a source.
    CByteWriter writer;
    {
        // The inner block ends the lives of both table files before the dumped text is parsed, so
        // they are not held alongside the reader's data.
        TableFile cor;
        TableFile ext;
        if (!ReadTableFile(strInput, kRecordFileExtension, cor, strReason) ||
            !ReadTableFile(strInput, kTextFileExtension, ext, strReason))
        {
            vecProblems.push_back(strReason);
            return false;
        }
        // An estimate to save regrowing: the text file's size plus a quarter and 64 bytes, so 1000
        // bytes reserve 1314.
        writer.Reserve(ext.m_nSize + ext.m_nSize / 4 + 64);
        std::vector<std::string> vecDumpProblems;
        // A single record that cannot be dumped refuses the whole database, so an export never
        // lacks records silently.
        if (DumpDatabase(cor.Span(), ext.Span(), writer, vecDumpProblems) > 0)
        {
            for (const std::string& strProblem : vecDumpProblems)
                vecProblems.push_back(strInput + ": " + strProblem);
            vecProblems.push_back(strInput +
                                  ": records that no export can hold (see ngdb check and ngdb dump)");
            return false;
        }
    }
    // The result can be ignored, since Prepare checks the reader's problem count itself.
    m_reader.ReadBytes(writer.Bytes().data(), writer.Bytes().size());
    return Prepare(strInput, vecProblems);
}

bool CExportGlossary::LoadSourceBytes(const unsigned char* pData, std::size_t nSize,
                                      std::vector<std::string>& vecProblems)
{
    m_reader.ReadBytes(pData, nSize);
    return Prepare("source", vecProblems);
}

// Makes the groups that the index of GetEntry refers to: sorted keys A, A, B give the starts 0 and
// 2. Any problem in the source fails the load, and the starts, cleared first, then stay empty.
bool CExportGlossary::Prepare(const std::string& strWhat, std::vector<std::string>& vecProblems)
{
    m_vecGroupStarts.clear();
    if (m_reader.ProblemCount() > 0)
    {
        for (const SourceProblem& problem : m_reader.Problems())
            vecProblems.push_back(strWhat + ":" + std::to_string(problem.m_nLine) + ": " +
                                  problem.m_strReason);
        return false;
    }
    // Only neighbours are compared below, so entries with the same key must be adjacent by then.
    m_reader.SortEntries();
    const CLargeArray<SourceEntry>& aEntries = m_reader.Entries();
    for (std::size_t i = 0; i < aEntries.size(); ++i)
    {
        if (i == 0 || !m_reader.SameKey(aEntries[i - 1], aEntries[i]))
            m_vecGroupStarts.push_back(i);
    }
    return true;
}

// The index must be below the number of groups. A group ends where the next one starts, and the
// last ends with the entries.
void CExportGlossary::GetEntry(std::size_t nIndex, DictEntry& entry) const
{
    const CLargeArray<SourceEntry>& aEntries = m_reader.Entries();
    const std::size_t nEnd =
        nIndex + 1 < m_vecGroupStarts.size() ? m_vecGroupStarts[nIndex + 1] : aEntries.size();
    // Callers pass the same entry again for each name, so the records of the previous one have to
    // go.
    entry.m_vecRecords.clear();
    for (std::size_t i = m_vecGroupStarts[nIndex]; i < nEnd; ++i)
        entry.m_vecRecords.push_back(RecordOf(m_reader.LineOf(aEntries[i])));
    // A group has at least its starting entry, so front() exists. The first record in sort order
    // lends its spelling to the name; the records keep their own.
    entry.m_strHeadword = entry.m_vecRecords.front().m_strName;
}

// Walks the group as GetEntry does, but leaves the tabs between fields in place. It appends
// without clearing, so that MakeTsv can collect all names in one string.
void CExportGlossary::AppendSourceLines(std::size_t nIndex, std::string& strOut) const
{
    const CLargeArray<SourceEntry>& aEntries = m_reader.Entries();
    const std::size_t nEnd =
        nIndex + 1 < m_vecGroupStarts.size() ? m_vecGroupStarts[nIndex + 1] : aEntries.size();
    for (std::size_t i = m_vecGroupStarts[nIndex]; i < nEnd; ++i)
    {
        const SourceLine line = m_reader.LineOf(aEntries[i]);
        strOut += Utf8Of(line.m_pName, line.m_nNameLength);
        strOut += '\t';
        strOut += Utf8Of(line.m_pFields, line.m_nFieldsLength);
        strOut += '\n';
    }
}

bool MakeExportFiles(const CExportGlossary& glossary, const ExportOptions& options,
                     std::vector<ExportFile>& vecFiles, std::string& strReason)
{
    vecFiles.clear();
    switch (options.m_format)
    {
        case DictFormat::StarDict:
            return MakeStarDict(glossary, options, vecFiles, strReason);
        case DictFormat::Dictd:
            return MakeDictd(glossary, options, vecFiles, strReason);
        case DictFormat::Tsv:
            MakeTsv(glossary, vecFiles);
            return true;
        // Leaves the switch for the code after it, so that the function returns a value on every
        // path.
        case DictFormat::Json:
            break;
    }
    MakeJson(glossary, vecFiles);
    return true;
}

bool WriteExportFiles(const std::string& strBase, const std::vector<ExportFile>& vecFiles,
                      std::string& strReason)
{
    std::vector<FileBytes> vecBytes;
    // These entries point into the bytes of vecFiles, which must stay unchanged until the write is
    // done.
    for (const ExportFile& file : vecFiles)
        vecBytes.push_back(FileBytes{file.m_strSuffix, file.m_vecBytes.data(), file.m_vecBytes.size()});
    return WriteFilesReplacing(strBase, vecBytes, strReason);
}

// Works in two passes: first all files are written under temporary names, then they are renamed.
// If a write fails in the first pass, the existing files have not been touched.
bool WriteFilesReplacing(const std::string& strBase, const std::vector<FileBytes>& vecFiles,
                         std::string& strReason)
{
    std::error_code error;
    const std::filesystem::path pathBase = PathFromUtf8(strBase);
    // A bare file name has no folder to create. A failure to create one is not reported here; it
    // shows when the temporary file cannot be opened.
    if (pathBase.has_parent_path())
        std::filesystem::create_directories(pathBase.parent_path(), error);
    std::vector<std::filesystem::path> vecWritten;
    bool bSound = true;
    for (const FileBytes& file : vecFiles)
    {
        const std::filesystem::path pathTemporary = PathFromUtf8(strBase + file.m_strSuffix + ".tmp");
        // Noted before the file is opened, so that a half-written one is removed as well.
        vecWritten.push_back(pathTemporary);
        std::FILE* pFile = OpenFile(pathTemporary, "wb");
        bool bWritten = pFile != nullptr;
        if (pFile != nullptr)
        {
            bWritten = std::fwrite(file.m_pData, 1, file.m_nSize, pFile) == file.m_nSize;
            // fclose stands first in the condition so that it runs even after a short write. It
            // also flushes the buffer, so a full disk may show up only here.
            bWritten = std::fclose(pFile) == 0 && bWritten;
        }
        if (!bWritten)
        {
            strReason = PathToUtf8(pathTemporary) + ": cannot write";
            bSound = false;
            break;
        }
    }
    for (std::size_t i = 0; i < vecFiles.size() && bSound; ++i)
    {
        const std::filesystem::path pathFinal = PathFromUtf8(strBase + vecFiles[i].m_strSuffix);
        // Both lists run in step: this pass is reached with bSound set only if every file got its
        // temporary.
        std::filesystem::rename(vecWritten[i], pathFinal, error);
        if (error)
        {
            // Windows replaces no file by a rename: the old one goes first.
            std::error_code ignored;
            std::filesystem::remove(pathFinal, ignored);
            error.clear();
            std::filesystem::rename(vecWritten[i], pathFinal, error);
        }
        if (error)
        {
            strReason = PathToUtf8(pathFinal) + ": cannot write: " + error.message();
            bSound = false;
        }
        const std::string& strSuffix = vecFiles[i].m_strSuffix;
        // An earlier export with the other compression setting may have left its text beside the
        // new one, where it would no longer match the new index.
        if (strSuffix == ".dict" || strSuffix == ".dict.dz")
            std::filesystem::remove(PathFromUtf8(strBase + (strSuffix == ".dict" ? ".dict.dz" : ".dict")),
                                    error);
    }
    if (!bSound)
    {
        // Temporaries already renamed are gone from these paths, and removing a missing file is
        // not an error.
        for (const std::filesystem::path& path : vecWritten)
            std::filesystem::remove(path, error);
    }
    return bSound;
}

int ExportGlossary(const std::string& strInput, const ExportOptions& options, std::FILE* pOut,
                   std::FILE* pErr)
{
    CProgress progress(pErr, options.m_bProgress);
    progress.Step("reading " + strInput);
    CExportGlossary glossary;
    std::vector<std::string> vecProblems;
    if (!glossary.Load(strInput, vecProblems))
    {
        // The progress display shares the error stream, so it is cleared before messages are
        // printed there.
        progress.Clear();
        for (const std::string& strProblem : vecProblems)
            std::fprintf(pErr, "%s\n", strProblem.c_str());
        std::fprintf(pErr, "ngdb export: nothing written\n");
        return 2;
    }
    progress.Step("writing " + std::to_string(glossary.NameCount()) + " names");
    std::vector<ExportFile> vecFiles;
    std::string strReason;
    if (!MakeExportFiles(glossary, options, vecFiles, strReason))
    {
        progress.Clear();
        std::fprintf(pErr, "ngdb export: %s; nothing written\n", strReason.c_str());
        return 2;
    }
    progress.Clear();
    // Only TSV and JSON make a single file, so only they can go to the output stream.
    if (options.m_strOut == "-" && vecFiles.size() == 1)
    {
        const std::vector<unsigned char>& vecBytes = vecFiles[0].m_vecBytes;
        // The flush brings out write errors still hidden in the buffer before success is returned.
        if (std::fwrite(vecBytes.data(), 1, vecBytes.size(), pOut) != vecBytes.size() ||
            std::fflush(pOut) != 0)
        {
            std::fprintf(pErr, "ngdb export: cannot write the output\n");
            return 2;
        }
        return 0;
    }
    if (!WriteExportFiles(options.m_strOut, vecFiles, strReason))
    {
        std::fprintf(pErr, "ngdb export: %s; nothing written\n", strReason.c_str());
        return 2;
    }
    return 0;
}
