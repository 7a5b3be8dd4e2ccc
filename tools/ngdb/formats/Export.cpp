// The export's run: the writer of the format (StarDict.h, Dictd.h, Tsv.h, Json.h) over the glossary's names.
#include "tools/ngdb/formats/Export.h"

#include "tools/ngdb/builder/Progress.h"
#include "tools/ngdb/formats/Dictd.h"
#include "tools/ngdb/formats/Json.h"
#include "tools/ngdb/formats/StarDict.h"
#include "tools/ngdb/formats/Tsv.h"

#include <memory>

namespace
{
// Runs an export: one writer is chosen for the format, is given the glossary's names one at a time
// through a plain function callback, and then finishes its files into a sink. MakeExport is the
// common core, and the sink it is handed decides whether the bytes stay in memory or go to disk. A
// disk export needs a Commit after it, since until then the files have only temporary names.
std::unique_ptr<CExportWriter> MakeWriter(const ExportOptions& options)
{
    switch (options.m_format)
    {
        case ExchangeFormat::StarDict:
            return MakeStarDictWriter(options);
        case ExchangeFormat::Dictd:
            return MakeDictdWriter(options);
        case ExchangeFormat::Tsv:
            return MakeTsvWriter();
        case ExchangeFormat::Json:
            // Leaves the switch for the return below it, so the function ends in a writer whatever
            // value the format holds.
            break;
    }
    return MakeJsonWriter();
}

void AddEntry(void* pUser, const ExportEntry& entry)
{
    // The cast is sound because MakeExport passes a CExportWriter pointer; a pointer to a derived
    // writer would have to be converted to the base before it becomes void*.
    static_cast<CExportWriter*>(pUser)->Add(entry);
}

bool MakeExport(const CExportGlossary& glossary, const ExportOptions& options, CExportSink& sink,
                std::string& strReason)
{
    const std::unique_ptr<CExportWriter> pWriter = MakeWriter(options);
    std::vector<std::string> vecProblems;
    // The writer may already hold some names when this fails. Finish is then not reached, so the
    // sink gets no file.
    if (!glossary.ForEachEntry(&AddEntry, pWriter.get(), vecProblems))
    {
        strReason.clear();
        // Joins the problems with line ends between them and none at the end: "a" and "b" give
        // "a\nb".
        for (const std::string& strProblem : vecProblems)
            strReason += (strReason.empty() ? "" : "\n") + strProblem;
        return false;
    }
    return pWriter->Finish(sink, strReason);
}
}  // namespace

bool MakeExportFiles(const CExportGlossary& glossary, const ExportOptions& options,
                     std::vector<ExportFile>& vecFiles, std::string& strReason)
{
    vecFiles.clear();
    CExportSink sink(vecFiles);
    return MakeExport(glossary, options, sink, strReason);
}

ExportResult ExportGlossary(const std::string& strInput, const ExportOptions& options, std::FILE* pOut,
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
        return ExportResult::InputRefused;
    }
    progress.Step("writing the " + std::string(options.m_bCompress ? "compressed " : "") + "files");
    std::string strReason;
    // Only these formats make a single file, so only for them does "-" mean standard output. With
    // StarDict or dictd it falls through and is used as an ordinary base path.
    const bool bOneFile = options.m_format == ExchangeFormat::Tsv || options.m_format == ExchangeFormat::Json;
    if (options.m_strOut == "-" && bOneFile)
    {
        // Made whole in memory first, so that an export refused halfway has put nothing on
        // standard output.
        std::vector<ExportFile> vecFiles;
        if (!MakeExportFiles(glossary, options, vecFiles, strReason))
        {
            progress.Clear();
            std::fprintf(pErr, "%s\nngdb export: nothing written\n", strReason.c_str());
            return ExportResult::NotWritten;
        }
        progress.Clear();
        // Relies on a successful TSV or JSON writer having begun a file in the sink.
        const std::vector<unsigned char>& vecBytes = vecFiles[0].m_vecBytes;
        // The flush is checked as well, because fwrite may only fill the stream's buffer and a
        // full disk then shows up at the flush.
        if (std::fwrite(vecBytes.data(), 1, vecBytes.size(), pOut) != vecBytes.size() ||
            std::fflush(pOut) != 0)
        {
            std::fprintf(pErr, "ngdb export: cannot write the output\n");
            return ExportResult::NotWritten;
        }
        return ExportResult::Exported;
    }
    // The files are written as they are made, each under a temporary name, and
    // renamed into place once all are whole.
    CExportSink sink(options.m_strOut);
    // On failure the sink goes out of scope with the return, and its destructor removes the
    // temporary files made so far.
    if (!MakeExport(glossary, options, sink, strReason))
    {
        progress.Clear();
        std::fprintf(pErr, "%s\nngdb export: nothing written\n", strReason.c_str());
        return ExportResult::NotWritten;
    }
    progress.Clear();
    if (!sink.Commit(strReason))
    {
        std::fprintf(pErr, "ngdb export: %s; nothing written\n", strReason.c_str());
        return ExportResult::NotWritten;
    }
    return ExportResult::Exported;
}
