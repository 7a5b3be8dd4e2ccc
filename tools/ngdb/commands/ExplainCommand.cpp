// ngdb explain: why a name is or is not found, the search's path through the index, in text or JSON.
#include "tools/ngdb/commands/Command.h"

#include "base/MessageText.h"
#include "tools/ngdb/inspect/KeeperQueries.h"

namespace
{
// Explains the search for one name in a database. Run checks the database option and the number of
// names, converts the name to code page 1252, lets ExplainName fill an Explanation, and writes
// that as text or JSON. Failures before that point go to pErr as trouble, while a name that is not
// found still gets its full explanation on m_pOut.
class CExplainCommand final : public CNgdbCommand
{
public:
    void Declare(CLI::App& app) override
    {
        app.description("why a name is or is not found\n"
                        "Shows why NAME is or is not found: the name as typed, its key (with its bytes),\n"
                        "whether the viewer's box and a key can hold it, the path of the search through\n"
                        "the index (node offsets, keys compared, branch taken), the range found, the\n"
                        "record and text-line offsets, and the keys just before and after it.");
        // The option itself is kept because HaveDatabase asks for its count, not for the text in
        // m_strDb.
        m_pDb = AddDatabaseOption(app, m_strDb);
        AddFormatOption(app, m_strFormat, false, "text (default) or json");
        app.add_flag("--raw", m_bRaw, "take NAME's bytes as they are (code page 1252); otherwise UTF-8");
        app.add_option("NAME", m_vecNames, "the name to explain")->option_text("NAME");
        app.footer("Exit status: 0 found; 1 not found; 2 a usage error or a database that cannot be\n"
                   "opened.");
    }

    int Run(const CommandStreams& streams) override
    {
        std::FILE* pErr = streams.m_pErr;
        if (!HaveDatabase(m_pDb, "explain", pErr))
            return kExitTrouble;
        if (m_vecNames.size() != 1)
            return UsageError(pErr, "explain", m_vecNames.empty() ? "no NAME given" : "give one NAME");
        std::string strName;
        std::string strProblem;
        // The conversion comes first because ExplainName takes the name in both forms, as typed
        // and in code page 1252.
        if (!ArgumentToCp1252(m_vecNames[0], m_bRaw, strName, strProblem))
        {
            std::fprintf(pErr, "ngdb explain: %s: %s\n", EscapeForMessage(m_vecNames[0]).c_str(),
                         strProblem.c_str());
            return kExitTrouble;
        }
        Explanation explanation;
        std::string strReason;
        // False here means that no explanation could be made. A name that is merely absent returns
        // true and is told apart by m_bFound below, which gives kExitFindings instead of
        // kExitTrouble.
        if (!ExplainName(m_strDb, m_vecNames[0], strName, explanation, strReason))
        {
            std::fprintf(pErr, "ngdb explain: %s\n", EscapeForMessage(strReason).c_str());
            return kExitTrouble;
        }
        Write(streams.m_pOut, FormatNamed(m_strFormat) == OutputFormat::Json ? ExplanationJson(explanation)
                                                                             : ExplanationText(explanation));
        return explanation.m_bFound ? kExitSuccess : kExitFindings;
    }

private:
    std::string m_strDb;
    std::string m_strFormat;
    bool m_bRaw = false;
    std::vector<std::string> m_vecNames;
    CLI::Option* m_pDb = nullptr;
};
}  // namespace

std::unique_ptr<CNgdbCommand> MakeExplainCommand()
{
    return std::make_unique<CExplainCommand>();
}
