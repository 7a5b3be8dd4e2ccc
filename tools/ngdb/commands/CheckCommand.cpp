// ngdb check: a database verified completely, one line per problem and a summary.
#include "tools/ngdb/commands/Command.h"

#include "base/Files.h"
#include "settings/DataDisc.h"
#include "tools/ngdb/builder/LiveFolder.h"
#include "tools/ngdb/builder/TableImage.h"
#include "tools/ngdb/inspect/DbChecker.h"

namespace
{
// Mends and describes the folder first, then reads its three tables and gathers the problems found
// into one list. That order matters, since the tables are to be read after a cut-short swap has
// been put right. Notes, problems and the summary go to the output stream, while a failed read is
// reported on the error stream. The problem list decides both the summary line and the exit
// status.
class CCheckCommand final : public CNgdbCommand
{
public:
    void Declare(CLI::App& app) override
    {
        app.description("verify a database completely\n"
                        "Verifies the database in DIR completely: the index (mark byte, header, every node\n"
                        "reached once, key counts, keys NUL-terminated, normalised and in order, ranges\n"
                        "inside the record file), the record file (record size, geometry, texts, text\n"
                        "offsets), the lines the records point at, records that no name reaches, and the\n"
                        "marker ngdb.id. First mends a swap that a crash cut short, and names folders that\n"
                        "builds left behind. Prints one line per problem, then a summary line.");
        app.add_option("DIR", m_vecFolders, "the database folder")->option_text("DIR");
        app.footer("Exit status: 0 sound; 1 problems found; 2 files that cannot be read.");
    }

    int Run(const CommandStreams& streams) override
    {
        std::FILE* pOut = streams.m_pOut;
        if (!OneFolder(m_vecFolders, "check", streams.m_pErr))
            return kExitTrouble;
        // Relies on OneFolder having refused a list without exactly one folder.
        const std::string& strFolder = m_vecFolders[0];
        std::vector<std::string> vecNotes;
        const bool bMended = NoteFolderState(strFolder, true, vecNotes);
        // Written before bMended is tested, so the notes also appear when mending fails. The flush
        // puts them out before an error message can follow on the other stream.
        WriteFolderNotes(pOut, strFolder, vecNotes);
        std::fflush(pOut);
        if (!bMended)
            return kExitTrouble;
        TableFile tre;
        TableFile cor;
        TableFile ext;
        std::string strReason;
        bool bMarker = false;
        if (!ReadTablesOfOneBuild(strFolder, tre, cor, ext, strReason, &bMarker))
            return UnreadableBuild(streams.m_pErr, strReason);

        std::vector<std::string> vecProblems;
        CheckDatabase(tre.Span(), cor.Span(), ext.Span(), vecProblems);
        // A missing marker does not stop the check: it joins the list after the problems of the
        // tables, so a folder with faultless tables but no marker is not called sound.
        if (!bMarker)
            vecProblems.push_back(std::string(kDataDiscMarker) +
                                  ": missing (the viewer would ask for the data disc)");
        for (const std::string& strProblem : vecProblems)
            Write(pOut, strProblem + "\n");
        // The count includes the marker: two table problems and a missing marker give "DIR: 3
        // problems".
        if (vecProblems.empty())
            Write(pOut, strFolder + ": sound\n");
        else
            Write(pOut, strFolder + ": " + std::to_string(vecProblems.size()) +
                            (vecProblems.size() == 1 ? " problem\n" : " problems\n"));
        return ProblemsStatus(vecProblems);
    }

private:
    std::vector<std::string> m_vecFolders;
};
}  // namespace

std::unique_ptr<CNgdbCommand> MakeCheckCommand()
{
    return std::make_unique<CCheckCommand>();
}
