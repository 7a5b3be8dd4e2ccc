// Fuzz targets of ngdb import: what an importer accepts must be source text that ngdb build accepts, and export and import again must reach a fixed point.
#pragma once

#include "fuzz/support/FuzzSupport.h"

#include "tools/ngdb/formats/Dictd.h"
#include "tools/ngdb/formats/Export.h"
#include "tools/ngdb/formats/StarDict.h"
#include "tools/ngdb/formats/Tsv.h"

#include <string>
#include <vector>

namespace dictfuzz
{
// The text of an importer's writer read by the source reader: every line accepted,
// one entry per record written.
inline void CheckImportedText(const CImportWriter& writer)
{
    CSourceReader reader(24);
    const std::string& strText = writer.Text();
    FUZZ_CHECK(reader.ReadBytes(reinterpret_cast<const unsigned char*>(strText.data()), strText.size()));
    FUZZ_CHECK(reader.Entries().size() == writer.RecordCount());
    // The variants name names written, with keys of their own: the build takes them.
    reader.SortEntries();
    FUZZ_CHECK(reader.ResolveVariants());
}

// Exports text in the format, imports the files again and returns the new source text.
inline std::string ExportAndImport(const std::string& strText, ExchangeFormat format)
{
    CExportGlossary glossary;
    std::vector<std::string> vecProblems;
    FUZZ_CHECK(glossary.LoadSourceBytes(reinterpret_cast<const unsigned char*>(strText.data()),
                                        strText.size(), vecProblems));
    ExportOptions options;
    options.m_format = format;
    options.m_bCompress = false;
    std::vector<ExportFile> vecFiles;
    std::string strReason;
    FUZZ_CHECK(MakeExportFiles(glossary, options, vecFiles, strReason));
    CImportWriter writer;
    // The files by their suffixes (a StarDict export of variants has a .syn too).
    auto File = [&](const char* pszSuffix)
    {
        for (const ExportFile& file : vecFiles)
        {
            if (file.m_strSuffix == pszSuffix)
                return ImportFile{"f", file.m_vecBytes.data(), file.m_vecBytes.size()};
        }
        return ImportFile{"f", nullptr, 0};
    };
    bool bRead = false;
    if (format == ExchangeFormat::StarDict)
    {
        const ImportFile syn = File(".syn");
        bRead = ReadStarDict(File(".ifo"), File(".idx"), File(".dict"), writer, strReason,
                             syn.m_pData != nullptr ? &syn : nullptr);
    }
    else
        bRead = ReadDictd(File(".index"), File(".dict"), writer, strReason);
    if (!bRead)
        std::fprintf(stderr, "%s\n", strReason.c_str());
    FUZZ_CHECK(bRead);
    FUZZ_CHECK(writer.Skips().empty());
    return writer.Text();
}

// An accepted import, exported and imported again, exports to the same files.
inline void CheckFixedPoint(const CImportWriter& writer, ExchangeFormat format)
{
    if (writer.Text().empty())
        return;
    const std::string strOnce = ExportAndImport(writer.Text(), format);
    const std::string strTwice = ExportAndImport(strOnce, format);
    FUZZ_CHECK(strOnce == strTwice);
}
}  // namespace dictfuzz
