// The import's run: the input files read whole (the text file inflated as it is read), the format's reader (StarDict.h, Dictd.h, Tsv.h) into the batch writer, the source written.
#include "tools/ngdb/formats/Import.h"

#include "base/Files.h"
#include "base/LargeBuffer.h"
#include "tools/ngdb/builder/Progress.h"
#include "tools/ngdb/formats/Dictd.h"
#include "tools/ngdb/formats/Dictzip.h"
#include "tools/ngdb/formats/ImportText.h"
#include "tools/ngdb/formats/ImportWriter.h"
#include "tools/ngdb/formats/StarDict.h"
#include "tools/ngdb/formats/TemporaryOutput.h"
#include "tools/ngdb/formats/Tsv.h"

#include <filesystem>
#include <memory>

namespace
{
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
        const std::filesystem::path pathDz = PathFromUtf8(strBase + ".dict.dz");
        if (IsFile(pathDz))
        {
            m_strName = PathToUtf8(pathDz);
            m_bCompressed = true;
            std::string strReason;
            if (!ReadWhole(pathDz, m_bytes, pErr))
                return false;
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

    CImportText& Text() { return *m_pText; }

    // A .dict.dz inflated on past what the reader needed of it, dropping the text,
    // to its end when that is near (kGzipTailChecked): false after a message when it
    // is damaged there, which then is the import's failure (as when the whole file
    // was inflated before its entries were read).
    bool Complete(std::FILE* pErr)
    {
        std::string strReason;
        if (!m_bCompressed || m_inflater.InflateTail(kGzipTailChecked, strReason))
            return true;
        std::fprintf(pErr, "%s: %s\n", m_strName.c_str(), strReason.c_str());
        return false;
    }

private:
    std::string m_strName;
    InputBytes m_bytes;
    bool m_bCompressed;
    CGzipInflater m_inflater;
    std::unique_ptr<CImportText> m_pText;
};
std::string WithoutSuffix(const std::string& strPath, const std::string& strSuffix)
{
    if (strPath.size() > strSuffix.size() &&
        strPath.compare(strPath.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0)
        return strPath.substr(0, strPath.size() - strSuffix.size());
    return strPath;
}
}  // namespace

ImportResult ImportGlossary(const std::string& strInput, const ImportOptions& options, std::FILE* pOut,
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
            return ImportResult::OutputFailed;
        }
    }
    // The inputs, then the writer: its thread, which writes to the output and names
    // the input files in its reports, ends before either goes.
    InputBytes mainBytes;
    InputBytes secondBytes;
    InputBytes synBytes;
    CImportTextFile text;
    ImportFile main{strInput, nullptr, 0};
    ImportFile second{std::string(), nullptr, 0};
    CImportWriter writer;
    if (pOutput != nullptr)
        writer.SetOutput(pOutput->File());
    bool bRead = false;
    if (!ReadWhole(PathFromUtf8(strInput), mainBytes, pErr))
        return ImportResult::BadInput;
    main.m_pData = mainBytes.Data();
    main.m_nSize = mainBytes.Size();
    if (options.m_format == ExchangeFormat::StarDict)
    {
        const std::string strBase = WithoutSuffix(strInput, ".ifo");
        second.m_strName = strBase + ".idx";
        if (!ReadWhole(PathFromUtf8(second.m_strName), secondBytes, pErr) || !text.Open(strBase, pErr))
            return ImportResult::BadInput;
        second.m_pData = secondBytes.Data();
        second.m_nSize = secondBytes.Size();
        // Synonyms, when there is a .syn: the variants.
        const std::filesystem::path pathSyn = PathFromUtf8(strBase + ".syn");
        const bool bSyn = IsFile(pathSyn);
        if (bSyn && !ReadWhole(pathSyn, synBytes, pErr))
            return ImportResult::BadInput;
        const ImportFile syn{PathToUtf8(pathSyn), synBytes.Data(), synBytes.Size()};
        progress.Step("reading " + std::to_string(secondBytes.Size()) + " bytes of index");
        bRead = ReadStarDict(main, second, text.Text(), writer, strReason, bSyn ? &syn : nullptr);
    }
    else if (options.m_format == ExchangeFormat::Dictd)
    {
        if (!text.Open(WithoutSuffix(strInput, ".index"), pErr))
            return ImportResult::BadInput;
        progress.Step("reading " + std::to_string(mainBytes.Size()) + " bytes of index");
        bRead = ReadDictd(main, text.Text(), writer, strReason, options.m_encoding);
    }
    else
        bRead = ReadTsv(main, writer, strReason, options.m_encoding.value_or(TextEncoding::Utf8));
    if (!text.Complete(pErr))
        return ImportResult::BadInput;
    progress.Clear();
    if (!bRead)
    {
        std::fprintf(pErr, "%s\nngdb import: nothing written\n", strReason.c_str());
        return ImportResult::BadInput;
    }
    for (const ImportSkip& skip : writer.Skips())
        std::fprintf(pErr, "%s: left out: %s\n", skip.m_strPlace.c_str(), skip.m_strReason.c_str());
    if (!writer.Skips().empty() && options.m_bStrict)
    {
        std::fprintf(pErr,
                     "ngdb import: %zu entries cannot be written as source (--strict); nothing written\n",
                     writer.Skips().size());
        return ImportResult::RefusedStrict;
    }
    if (writer.RecordCount() == 0)
    {
        if (writer.Skips().empty())
            std::fprintf(pErr, "ngdb import: %s: no entries; nothing written\n", strInput.c_str());
        else
            std::fprintf(pErr, "ngdb import: no entry kept (%zu left out); nothing written\n",
                         writer.Skips().size());
        return ImportResult::NothingKept;
    }
    if (pOutput == nullptr)
    {
        const std::string& strText = writer.Text();
        if (std::fwrite(strText.data(), 1, strText.size(), pOut) != strText.size() || std::fflush(pOut) != 0)
        {
            std::fprintf(pErr, "ngdb import: cannot write the output\n");
            return ImportResult::OutputFailed;
        }
    }
    else if (writer.OutputFailed() || !pOutput->Commit(strReason))
    {
        std::fprintf(pErr, "ngdb import: %s; nothing written\n",
                     writer.OutputFailed() ? (pOutput->Name() + ": cannot write").c_str()
                                           : strReason.c_str());
        return ImportResult::OutputFailed;
    }
    if (writer.UpperCasedCount() > 0)
        std::fprintf(pErr, "ngdb import: %zu %s upper-cased (written in small letters only)\n",
                     writer.UpperCasedCount(), writer.UpperCasedCount() == 1 ? "name" : "names");
    if (!writer.Skips().empty())
    {
        std::fprintf(pErr, "ngdb import: %zu records written, %zu entries left out\n", writer.RecordCount(),
                     writer.Skips().size());
        return ImportResult::EntriesLeftOut;
    }
    return ImportResult::Imported;
}
