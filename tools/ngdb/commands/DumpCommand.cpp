// ngdb dump: a database written back as source text that builds the same files.
#include "tools/ngdb/commands/Command.h"

#include "base/ByteWriter.h"
#include "tools/ngdb/builder/LiveFolder.h"
#include "tools/ngdb/builder/TableImage.h"
#include "tools/ngdb/inspect/DbDumper.h"

namespace
{
// Reads the three tables of one database folder and writes them as source text through a buffered
// writer. The source text goes to m_pOut, while the folder notes and the records left out go to
// pErr, so redirected output holds source text only. Run works in a fixed order: folder count,
// notes, reading, dump, flush, then the problems.
class CDumpCommand final : public CNgdbCommand
{
public:
    void Declare(CLI::App& app) override
    {
        app.description("write a database back as source text\n"
                        "Writes the database in DIR back as source text (UTF-8) on standard output, one\n"
                        "line per record in record order, so that building it again gives the same files\n"
                        "byte for byte (with the --record-size that a first comment line names, when the\n"
                        "record size is not the default), each name's variants on a variant line\n"
                        "behind its records (VARIANT[, VARIANT...]: see NAME). Records that no source\n"
                        "line can express are left out and reported on standard error.");
        app.add_option("DIR", m_vecFolders, "the database folder")->option_text("DIR");
        app.footer("Exit status: 0 complete; 1 records left out; 2 files that cannot be read.");
    }

    int Run(const CommandStreams& streams) override
    {
        std::FILE* pErr = streams.m_pErr;
        if (!OneFolder(m_vecFolders, "dump", pErr))
            return kExitTrouble;
        const std::string& strFolder = m_vecFolders[0];
        std::vector<std::string> vecNotes;
        NoteFolderState(strFolder, false, vecNotes);
        // The notes are written before the tables are read, so they appear even when the read then
        // fails.
        WriteFolderNotes(pErr, strFolder, vecNotes);
        TableFile tre;
        TableFile cor;
        TableFile ext;
        std::string strReason;
        // Nothing has gone to m_pOut yet, so a failed read leaves standard output empty.
        if (!ReadTablesOfOneBuild(strFolder, tre, cor, ext, strReason))
            return UnreadableBuild(pErr, strReason);
        std::vector<std::string> vecProblems;
        {
            CByteWriter writer(streams.m_pOut);
            DumpDatabase(tre.Span(), cor.Span(), ext.Span(), writer, vecProblems);
            // The explicit flush tells whether the buffered text got out. When it did not, the
            // status is trouble whatever DumpDatabase put in vecProblems, and those problems are
            // not listed.
            if (!writer.Flush())
                return kExitTrouble;  // RunNgdb says that standard output cannot be written
        }
        // A record left out does not stop the dump: the rest is already written by now, and a list
        // that is not empty makes the status kExitFindings.
        for (const std::string& strProblem : vecProblems)
            Write(pErr, strProblem + "\n");
        return ProblemsStatus(vecProblems);
    }

private:
    std::vector<std::string> m_vecFolders;
};
}  // namespace

std::unique_ptr<CNgdbCommand> MakeDumpCommand()
{
    return std::make_unique<CDumpCommand>();
}
