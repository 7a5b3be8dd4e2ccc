// RunNgdb: argument parsing and the four subcommands over the builder, checker, dumper and lookup.
#include "tools/ngdb/NgdbCommand.h"

#include "engine/IndexFormat.h"
#include "engine/TableFiles.h"
#include "settings/DataDisc.h"
#include "tools/ngdb/ByteWriter.h"
#include "tools/ngdb/Cp1252.h"
#include "tools/ngdb/DbBuilder.h"
#include "tools/ngdb/DbChecker.h"
#include "tools/ngdb/DbDumper.h"
#include "tools/ngdb/DbLookup.h"
#include "tools/ngdb/FileIo.h"
#include "tools/ngdb/LargeBuffer.h"

#include <cstdlib>
#include <cstring>

#include "NgVersion.h"

#define NGDB_VERSION NG_VERSION_STRING

namespace
{
const char* const g_pszToolHelp =
    "ngdb " NGDB_VERSION ": the glossary keeper's tool for the Names Glossary database\n"
    "\n"
    "Usage:\n"
    "  ngdb lookup [--db DIR] [--all] [--raw] NAME...   look names up as the viewer does\n"
    "  ngdb build SOURCE --out DIR [--record-size S]    build a database from a source text\n"
    "  ngdb check DIR                                   verify a database completely\n"
    "  ngdb dump DIR                                    write a database back as source text\n"
    "  ngdb COMMAND --help                              help on one command\n"
    "  ngdb --version\n"
    "\n"
    "Exit status: 0 done; 1 a name not found, or problems found; 2 a usage error,\n"
    "a bad source, or files that cannot be read or written.\n";

const char* const g_pszLookupHelp =
    "Usage: ngdb lookup [--db DIR] [--all] [--raw] NAME...\n"
    "\n"
    "Looks each NAME up exactly as the viewer does and prints the answer it paints:\n"
    "\"The name, \", the name in capitals, then the entry text, and a line feed.\n"
    "A NAME of \"-\" reads names from standard input, one per line.\n"
    "\n"
    "  --db DIR  the database folder (default: the environment variable NGDB_DIR)\n"
    "  --all     after the answer, print every record of the name's range with its fields\n"
    "  --raw     take NAME's bytes as they are (code page 1252) and print the stored\n"
    "            bytes unchanged (CR LF kept); without it, NAME is UTF-8 and the output\n"
    "            is UTF-8 with CR LF turned into LF\n"
    "\n"
    "A name that is not found prints \"NAME: Name not found.\" on standard error.\n"
    "Exit status: 0 every name found; 1 a name not found, empty, longer than 23\n"
    "characters or not in code page 1252; 2 a usage error or a database that cannot\n"
    "be opened.\n";

const char* const g_pszBuildHelp =
    "Usage: ngdb build SOURCE --out DIR [--record-size S]\n"
    "\n"
    "Builds nmean.tre, nmean.cor, nmean.ext and the marker ngdb.id in DIR from SOURCE,\n"
    "a UTF-8 text with one entry per line: NAME<TAB>EXPLANATION[<TAB>FIELD...].\n"
    "Blank lines and lines beginning with '#' are skipped. Lines with the same name\n"
    "(after normalisation) become consecutive records of one name, in source order.\n"
    "\n"
    "  --out DIR          the database folder (created when missing)\n"
    "  --record-size S    the record text size, 1 to 256 (default 24: every name fits)\n"
    "\n"
    "A bad line is reported as \"SOURCE:LINE: reason\" and nothing is written.\n"
    "Exit status: 0 built; 2 a usage error, a bad source, or files that cannot be\n"
    "read or written.\n";

const char* const g_pszCheckHelp =
    "Usage: ngdb check DIR\n"
    "\n"
    "Verifies the database in DIR completely: the index (mark byte, header, every node\n"
    "reached once, key counts, keys NUL-terminated, normalised and in order, ranges\n"
    "inside the record file), the record file (record size, geometry, texts, text\n"
    "offsets), the lines the records point at, and the marker ngdb.id. Prints one line\n"
    "per problem, then a summary line.\n"
    "Exit status: 0 sound; 1 problems found; 2 files that cannot be read.\n";

const char* const g_pszDumpHelp =
    "Usage: ngdb dump DIR\n"
    "\n"
    "Writes the database in DIR back as source text (UTF-8) on standard output, one\n"
    "line per record in record order, so that building it again gives the same files\n"
    "byte for byte (with the --record-size that a first comment line names, when the\n"
    "record size is not the default). Records that no source line can express are\n"
    "left out and reported on standard error.\n"
    "Exit status: 0 complete; 1 records left out; 2 files that cannot be read.\n";

void Write(std::FILE* pFile, const std::string& strText)
{
    std::fwrite(strText.data(), 1, strText.size(), pFile);
}

// Parsed arguments of one subcommand: options with values, flags, positionals.
struct ParsedArgs
{
    bool m_bHelp = false;
    bool m_bAll = false;
    bool m_bRaw = false;
    bool m_bHasDb = false;
    bool m_bHasOut = false;
    bool m_bHasRecordSize = false;
    std::string m_strDb;
    std::string m_strOut;
    std::string m_strRecordSize;
    std::vector<std::string> m_vecPositionals;
};

// Parses vecArgs from nBegin. pszValueOptions and pszFlags list what the command
// accepts ("--db --out"). False with a message for anything else.
bool ParseArgs(const std::vector<std::string>& vecArgs, std::size_t nBegin,
               const std::string& strValueOptions, const std::string& strFlags, ParsedArgs& args,
               std::string& strError)
{
    bool bOptionsEnd = false;
    for (std::size_t i = nBegin; i < vecArgs.size(); ++i)
    {
        const std::string& strArg = vecArgs[i];
        if (bOptionsEnd || strArg.size() < 2 || strArg[0] != '-')
        {
            args.m_vecPositionals.push_back(strArg);  // "-" is a positional: standard input
            continue;
        }
        if (strArg == "--")
        {
            bOptionsEnd = true;
            continue;
        }
        if (strArg == "--help" || strArg == "-h")
        {
            args.m_bHelp = true;
            continue;
        }
        std::string strName = strArg;
        std::string strValue;
        bool bHasValue = false;
        const std::size_t nEquals = strArg.find('=');
        if (nEquals != std::string::npos)
        {
            strName = strArg.substr(0, nEquals);
            strValue = strArg.substr(nEquals + 1);
            bHasValue = true;
        }
        const bool bValueOption =
            (" " + strValueOptions + " ").find(" " + strName + " ") != std::string::npos;
        const bool bFlag = (" " + strFlags + " ").find(" " + strName + " ") != std::string::npos;
        if (bFlag && !bHasValue)
        {
            if (strName == "--all")
                args.m_bAll = true;
            else if (strName == "--raw")
                args.m_bRaw = true;
            continue;
        }
        if (!bValueOption)
        {
            strError = "unknown option " + strArg;
            return false;
        }
        if (!bHasValue)
        {
            if (i + 1 >= vecArgs.size())
            {
                strError = strName + " needs a value";
                return false;
            }
            strValue = vecArgs[++i];
        }
        if (strName == "--db")
        {
            args.m_bHasDb = true;
            args.m_strDb = strValue;
        }
        else if (strName == "--out")
        {
            args.m_bHasOut = true;
            args.m_strOut = strValue;
        }
        else if (strName == "--record-size")
        {
            args.m_bHasRecordSize = true;
            args.m_strRecordSize = strValue;
        }
    }
    return true;
}

int UsageError(std::FILE* pErr, const char* pszCommand, const std::string& strError)
{
    std::fprintf(pErr, "ngdb %s: %s\nTry 'ngdb %s --help'.\n", pszCommand, strError.c_str(), pszCommand);
    return kExitTrouble;
}

// Folder path with a separator, for messages about the files in it.
std::string InFolder(const std::string& strFolder, const std::string& strName)
{
    if (!strFolder.empty() && strFolder.back() != '/' && strFolder.back() != '\\')
        return strFolder + "/" + strName;
    return strFolder + strName;
}

std::string ForTerminal(const std::string& strCp1252)
{
    const std::string strUtf8 = Cp1252ToUtf8(strCp1252.data(), strCp1252.size());
    std::string strOut;
    strOut.reserve(strUtf8.size());
    for (std::size_t i = 0; i < strUtf8.size(); ++i)
    {
        if (strUtf8[i] == '\r' && i + 1 < strUtf8.size() && strUtf8[i + 1] == '\n')
            continue;  // CR LF becomes LF
        strOut += strUtf8[i];
    }
    return strOut;
}

// Looks one name up and prints the answer or the miss. True when found.
bool LookupOne(CLookupSession& session, const std::string& strArg, const ParsedArgs& args, std::FILE* pOut,
               std::FILE* pErr)
{
    std::string strName;
    if (args.m_bRaw)
        strName = strArg;
    else
    {
        ConversionProblem problem{};
        if (!Utf8ToCp1252(strArg.data(), strArg.size(), strName, &problem))
        {
            const std::string strWhy = problem.m_bInvalidUtf8 ? "not valid UTF-8"
                                                              : DescribeCodePoint(problem.m_nCodePoint) +
                                                                    " cannot be written in code page 1252";
            std::fprintf(pErr, "%s: %s\n", strArg.c_str(), strWhy.c_str());
            return false;
        }
    }
    if (strName.empty())
    {
        std::fprintf(pErr, "ngdb lookup: empty name\n");
        return false;
    }
    if (strName.find('\0') != std::string::npos)
    {
        std::fprintf(pErr, "ngdb lookup: a name holds a NUL byte\n");
        return false;
    }
    if (strName.size() > kMaxKeyLength)
    {
        std::fprintf(pErr, "%s: the name is %zu characters long; a key holds at most %zu\n", strArg.c_str(),
                     strName.size(), kMaxKeyLength);
        return false;
    }

    const LookupAnswer answer = session.Lookup(strName, args.m_bAll);
    // Damage read on the way explains a miss (or an empty answer) as what it is.
    for (const std::string& strDamage : answer.m_vecDamage)
        std::fprintf(pErr, "%s: damaged: %s\n", strArg.c_str(), strDamage.c_str());
    if (!answer.m_bFound)
    {
        std::fprintf(pErr, "%s: %s\n", strArg.c_str(), answer.m_strMessage.c_str());
        return false;
    }
    auto Show = [&](const std::string& strText)
    { Write(pOut, args.m_bRaw ? strText : ForTerminal(strText)); };
    Show(answer.m_strAnswer);
    Write(pOut, "\n");
    for (const LookupRecord& record : answer.m_vecRecords)
    {
        Write(pOut, "record " + std::to_string(record.m_nRecord) + ": ");
        Show(record.m_strRecordText);
        Write(pOut, "\n");
        for (std::size_t i = 0; i < record.m_vecFields.size(); ++i)
        {
            Write(pOut, "  field " + std::to_string(i + 1) + ": ");
            Show(record.m_vecFields[i]);
            Write(pOut, "\n");
        }
    }
    return true;
}

int RunLookup(const std::vector<std::string>& vecArgs, std::FILE* pIn, std::FILE* pOut, std::FILE* pErr)
{
    ParsedArgs args;
    std::string strError;
    if (!ParseArgs(vecArgs, 1, "--db", "--all --raw", args, strError))
        return UsageError(pErr, "lookup", strError);
    if (args.m_bHelp)
    {
        Write(pOut, g_pszLookupHelp);
        return kExitSuccess;
    }
    std::string strDb = args.m_strDb;
    if (!args.m_bHasDb)
    {
        const char* pszEnvironment = std::getenv("NGDB_DIR");
        if (pszEnvironment == nullptr || pszEnvironment[0] == '\0')
            return UsageError(pErr, "lookup", "no database folder: give --db DIR or set NGDB_DIR");
        strDb = pszEnvironment;
    }
    if (args.m_vecPositionals.empty())
        return UsageError(pErr, "lookup", "no NAME given");

    CLookupSession session;
    std::string strReason;
    if (!session.Open(strDb, strReason))
    {
        std::fprintf(pErr, "ngdb lookup: cannot open the database: %s\n", strReason.c_str());
        return kExitTrouble;
    }
    bool bAllFound = true;
    for (const std::string& strArg : args.m_vecPositionals)
    {
        if (strArg != "-")
        {
            bAllFound = LookupOne(session, strArg, args, pOut, pErr) && bAllFound;
            continue;
        }
        std::string strLine;
        int nChar = 0;
        do
        {
            nChar = std::fgetc(pIn);
            if (nChar != EOF && nChar != '\n')
            {
                strLine += static_cast<char>(nChar);
                continue;
            }
            if (!strLine.empty() && strLine.back() == '\r')
                strLine.pop_back();
            if (!strLine.empty())
                bAllFound = LookupOne(session, strLine, args, pOut, pErr) && bAllFound;
            strLine.clear();
        } while (nChar != EOF);
    }
    std::fflush(pOut);
    return bAllFound ? kExitSuccess : kExitFindings;
}

int RunBuild(const std::vector<std::string>& vecArgs, std::FILE* pOut, std::FILE* pErr)
{
    ParsedArgs args;
    std::string strError;
    if (!ParseArgs(vecArgs, 1, "--out --record-size", "", args, strError))
        return UsageError(pErr, "build", strError);
    if (args.m_bHelp)
    {
        Write(pOut, g_pszBuildHelp);
        return kExitSuccess;
    }
    if (args.m_vecPositionals.size() != 1)
        return UsageError(pErr, "build",
                          args.m_vecPositionals.empty() ? "no SOURCE given" : "give one SOURCE");
    if (!args.m_bHasOut || args.m_strOut.empty())
        return UsageError(pErr, "build", "no --out DIR given");
    int32_t nRecordSize = kDefaultRecordSize;
    if (args.m_bHasRecordSize)
    {
        char* pEnd = nullptr;
        const long nValue = std::strtol(args.m_strRecordSize.c_str(), &pEnd, 10);
        if (args.m_strRecordSize.empty() || *pEnd != '\0' || nValue < 1 || nValue > 256)
            return UsageError(pErr, "build", "the record size must be a number from 1 to 256");
        nRecordSize = static_cast<int32_t>(nValue);
    }
    return BuildDatabase(args.m_vecPositionals[0], args.m_strOut, nRecordSize, pErr);
}

// One table file of the folder, read whole into memory that is cheap to fill.
struct TableFile
{
    CLargeBuffer m_buffer;
    std::size_t m_nSize = 0;
    ByteSpan Span() const { return ByteSpan{m_buffer.Data(), m_nSize}; }
};

// Reads one table file of the folder; false with a message on pErr.
bool ReadTableFile(const std::string& strFolder, const char* pszExtension, TableFile& file, std::FILE* pErr)
{
    const std::string strName = std::string(GetTableBaseName(kNamesTable)) + pszExtension;
    const std::filesystem::path path = PathFromUtf8(strFolder) / strName;
    std::uintmax_t nSize = 0;
    std::string strReason;
    if (GetFileSize(path, nSize, strReason))
    {
        if (!file.m_buffer.Allocate(static_cast<std::size_t>(nSize)))
            strReason = "not enough memory";
        else if (ReadFileInto(path, file.m_buffer.Data(), static_cast<std::size_t>(nSize), strReason))
        {
            file.m_nSize = static_cast<std::size_t>(nSize);
            return true;
        }
    }
    std::fprintf(pErr, "%s: cannot read: %s\n", InFolder(strFolder, strName).c_str(), strReason.c_str());
    return false;
}

int RunCheck(const std::vector<std::string>& vecArgs, std::FILE* pOut, std::FILE* pErr)
{
    ParsedArgs args;
    std::string strError;
    if (!ParseArgs(vecArgs, 1, "", "", args, strError))
        return UsageError(pErr, "check", strError);
    if (args.m_bHelp)
    {
        Write(pOut, g_pszCheckHelp);
        return kExitSuccess;
    }
    if (args.m_vecPositionals.size() != 1)
        return UsageError(pErr, "check", "give one database folder");
    const std::string& strFolder = args.m_vecPositionals[0];
    TableFile tre;
    TableFile cor;
    TableFile ext;
    if (!ReadTableFile(strFolder, kIndexFileExtension, tre, pErr) ||
        !ReadTableFile(strFolder, kRecordFileExtension, cor, pErr) ||
        !ReadTableFile(strFolder, kTextFileExtension, ext, pErr))
        return kExitTrouble;

    std::vector<std::string> vecProblems;
    CheckDatabase(tre.Span(), cor.Span(), ext.Span(), vecProblems);
    if (!IsFile(PathFromUtf8(strFolder) / kDataDiscMarker))
        vecProblems.push_back(std::string(kDataDiscMarker) +
                              ": missing (the viewer would ask for the data disc)");
    for (const std::string& strProblem : vecProblems)
        Write(pOut, strProblem + "\n");
    if (vecProblems.empty())
        Write(pOut, strFolder + ": sound\n");
    else
        Write(pOut, strFolder + ": " + std::to_string(vecProblems.size()) +
                        (vecProblems.size() == 1 ? " problem\n" : " problems\n"));
    std::fflush(pOut);
    return vecProblems.empty() ? kExitSuccess : kExitFindings;
}

int RunDump(const std::vector<std::string>& vecArgs, std::FILE* pOut, std::FILE* pErr)
{
    ParsedArgs args;
    std::string strError;
    if (!ParseArgs(vecArgs, 1, "", "", args, strError))
        return UsageError(pErr, "dump", strError);
    if (args.m_bHelp)
    {
        Write(pOut, g_pszDumpHelp);
        return kExitSuccess;
    }
    if (args.m_vecPositionals.size() != 1)
        return UsageError(pErr, "dump", "give one database folder");
    const std::string& strFolder = args.m_vecPositionals[0];
    TableFile cor;
    TableFile ext;
    if (!ReadTableFile(strFolder, kRecordFileExtension, cor, pErr) ||
        !ReadTableFile(strFolder, kTextFileExtension, ext, pErr))
        return kExitTrouble;
    std::vector<std::string> vecProblems;
    {
        CByteWriter writer(pOut);
        DumpDatabase(cor.Span(), ext.Span(), writer, vecProblems);
        if (!writer.Flush())
        {
            std::fprintf(pErr, "ngdb dump: cannot write the output\n");
            return kExitTrouble;
        }
    }
    for (const std::string& strProblem : vecProblems)
        Write(pErr, strProblem + "\n");
    return vecProblems.empty() ? kExitSuccess : kExitFindings;
}
}  // namespace

int RunNgdb(const std::vector<std::string>& vecArgs, std::FILE* pIn, std::FILE* pOut, std::FILE* pErr)
{
    if (vecArgs.empty())
    {
        Write(pErr, g_pszToolHelp);
        return kExitTrouble;
    }
    const std::string& strCommand = vecArgs[0];
    if (strCommand == "--help" || strCommand == "-h" || strCommand == "help")
    {
        if (strCommand == "help" && vecArgs.size() > 1)
            return RunNgdb({vecArgs[1], "--help"}, pIn, pOut, pErr);
        Write(pOut, g_pszToolHelp);
        return kExitSuccess;
    }
    if (strCommand == "--version")
    {
        Write(pOut, "ngdb " NGDB_VERSION "\n");
        return kExitSuccess;
    }
    if (strCommand == "lookup")
        return RunLookup(vecArgs, pIn, pOut, pErr);
    if (strCommand == "build")
        return RunBuild(vecArgs, pOut, pErr);
    if (strCommand == "check")
        return RunCheck(vecArgs, pOut, pErr);
    if (strCommand == "dump")
        return RunDump(vecArgs, pOut, pErr);
    std::fprintf(pErr, "ngdb: unknown command '%s'\nTry 'ngdb --help'.\n", strCommand.c_str());
    return kExitTrouble;
}
