// A static C++ program that takes "lookup --db DIR NAME..." with the option library
// that ngdb uses (CLI11), and returns: what any tool on that library pays to start and
// to parse such a command line, before it opens a file. scripts/bench runs it, with
// the same arguments as `ngdb lookup`, beside the static do-nothing program and ngdb.
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    CLI::App tool("", "options");
    CLI::App* pLookup = tool.add_subcommand("lookup", "look names up");
    std::string strDb;
    std::vector<std::string> vecNames;
    pLookup->add_option("--db", strDb, "the database folder")->required();
    pLookup->add_option("NAME", vecNames, "the names to look up")->required();
    try
    {
        tool.parse(argc, argv);
    }
    catch (const CLI::ParseError& error)
    {
        return tool.exit(error);
    }
    return strDb.empty() || vecNames.empty() ? 2 : 0;
}
