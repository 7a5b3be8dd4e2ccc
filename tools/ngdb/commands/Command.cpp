// What the commands share: messages, the format and database options, and the code-page check.
#include "tools/ngdb/commands/Command.h"

#include "base/Cp1252.h"
#include "base/Files.h"
#include "base/MessageText.h"
#include "engine/TableFiles.h"
#include "settings/DataDisc.h"

#include <filesystem>
#include <system_error>

// Helpers that the command classes call from Declare and Run: option declarations with their
// checks, argument checks that print their own message, and small output functions. A check
// attached to an option works while CLI11 parses, so Run sees only values that passed it. The
// other checks are called from Run, report on pErr and return false, on which the command returns
// kExitTrouble. Folder names, file names and reasons in the messages printed here pass through
// EscapeForMessage first.
const char* const g_pszNeededGroup = "Needed";

// Writes by size rather than as a C string, so zero bytes inside the text are written too and a
// percent sign has no special meaning.
void Write(std::FILE* pFile, const std::string& strText)
{
    std::fwrite(strText.data(), 1, strText.size(), pFile);
}

// The status is returned so that a caller can report and leave in one statement, "return
// UsageError(...)".
int UsageError(std::FILE* pErr, const char* pszCommand, const std::string& strError)
{
    std::fprintf(pErr, "ngdb %s: %s\nTry 'ngdb %s --help'.\n", pszCommand, EscapeForMessage(strError).c_str(),
                 pszCommand);
    return kExitTrouble;
}

void AddFormatOption(CLI::App& app, std::string& strFormat, bool bTsv, const char* pszDescription)
{
    // The default is set here, so FormatNamed finds a valid name even when --format is not given.
    strFormat = "text";
    const std::string strNames = bTsv ? "text|tsv|json" : "text|json";
    const std::string strUse = bTsv ? "text, tsv or json" : "text or json";
    // The captures are copies because the App keeps the validator after this function has
    // returned. In CLI11 an empty string means the value is accepted; other text is the error
    // message.
    auto fnCheck = [bTsv, strUse](std::string& strValue) -> std::string
    {
        OutputFormat format = OutputFormat::Text;
        // "tsv" is a name that ParseOutputFormat knows, so it needs its own refusal: without bTsv
        // the answer is "unknown format 'tsv' (use text or json)".
        if (ParseOutputFormat(strValue, format) && (bTsv || format != OutputFormat::Tsv))
            return std::string();
        return "unknown format '" + strValue + "' (use " + strUse + ")";
    };
    app.add_option("--format", strFormat, pszDescription)
        ->check(CLI::Validator(fnCheck, strNames, "format"))
        ->option_text(strNames);
}

OutputFormat FormatNamed(const std::string& strFormat)
{
    OutputFormat format = OutputFormat::Text;
    // The result is not tested because the string is either the default "text" or a name that the
    // option's check accepted.
    ParseOutputFormat(strFormat, format);
    return format;
}

CLI::Validator CountIn(std::size_t nMin, std::size_t nMax)
{
    const std::string strRange =
        "N must be a whole number from " + std::to_string(nMin) + " to " + std::to_string(nMax);
    auto fnCheck = [nMin, nMax, strRange](std::string& strValue) -> std::string
    {
        std::size_t nValue = 0;
        for (const char c : strValue)
        {
            if (c < '0' || c > '9')
                return strRange;
            // Beyond nMax is refused before it could wrap round.
            const std::size_t nDigit = static_cast<std::size_t>(c - '0');
            // With nMax 255, "1000" stops here at its last digit, since 100 is more than 25. "256"
            // passes here with 25 and becomes 250, then its digit 6 is more than the 5 that remain
            // and the next test refuses it.
            if (nValue > nMax / 10)
                return strRange;
            nValue *= 10;
            if (nDigit > nMax - nValue)
                return strRange;
            nValue += nDigit;
        }
        // Empty text skips the loop and leaves 0, which would pass if nMin were 0, so it is tested
        // by itself. The lower limit can be tested only after the last digit, because the first
        // digits of a valid number may well be below it.
        if (strValue.empty() || nValue < nMin)
            return strRange;
        // "007" becomes "7" here, so the later conversion to a number cannot take the leading
        // zeros for an octal prefix.
        strValue = std::to_string(nValue);
        return std::string();
    };
    return CLI::Validator(fnCheck, "", "count");
}

CLI::Option* AddDatabaseOption(CLI::App& app, std::string& strDb)
{
    return app
        .add_option("--db", strDb,
                    "the database folder (default: the environment variable "
                    "NGDB_DIR)")
        ->envname("NGDB_DIR")
        ->option_text("DIR");
}

bool HaveDatabase(const CLI::Option* pDb, const char* pszCommand, std::FILE* pErr)
{
    // CLI11 counts a value taken from the environment variable as a result of the option, so this
    // one test covers both sources.
    if (pDb->count() > 0)
        return true;
    UsageError(pErr, pszCommand, "no database folder: give --db DIR or set NGDB_DIR");
    return false;
}

bool ArgumentToCp1252(const std::string& strArg, bool bRaw, std::string& strText, std::string& strProblem)
{
    // Raw bytes are taken without any check, so this branch cannot fail and leaves strProblem
    // alone.
    if (bRaw)
    {
        strText = strArg;
        return true;
    }
    ConversionProblem problem{};
    if (Utf8ToCp1252(strArg.data(), strArg.size(), strText, &problem))
        return true;
    strProblem = problem.m_bInvalidUtf8
                     ? "not valid UTF-8"
                     : DescribeCodePoint(problem.m_nCodePoint) + " cannot be written in code page 1252";
    return false;
}

bool OneFolder(const std::vector<std::string>& vecFolders, const char* pszCommand, std::FILE* pErr)
{
    if (vecFolders.size() == 1)
        return true;
    UsageError(pErr, pszCommand, "give one database folder");
    return false;
}

void WriteFolderNotes(std::FILE* pFile, const std::string& strFolder,
                      const std::vector<std::string>& vecNotes)
{
    for (const std::string& strNote : vecNotes)
        Write(pFile, EscapeForMessage(strFolder + ": " + strNote) + "\n");
}

int UnreadableBuild(std::FILE* pErr, const std::string& strReason)
{
    std::fprintf(pErr, "%s\n", EscapeForMessage(strReason).c_str());
    return kExitTrouble;
}

std::vector<std::string> InputFilesOf(const std::string& strInput)
{
    const std::filesystem::path path = PathFromUtf8(strInput);
    std::error_code error;
    // The overload with an error code does not throw. A path that is missing or cannot be examined
    // counts as no folder and is returned as it was given.
    if (!std::filesystem::is_directory(path, error))
        return {strInput};
    std::vector<std::string> vecFiles;
    const std::string strBase = GetTableBaseName(kNamesTable);
    for (const char* pszExtension : {kIndexFileExtension, kRecordFileExtension, kTextFileExtension})
        vecFiles.push_back(PathToUtf8(path / (strBase + pszExtension)));
    vecFiles.push_back(PathToUtf8(path / kDataDiscMarker));
    return vecFiles;
}

bool OutputsAreNotInputs(const char* pszCommand, const std::vector<std::string>& vecOutputs,
                         const std::vector<std::string>& vecInputs, std::FILE* pErr)
{
    for (const std::string& strOutput : vecOutputs)
    {
        std::error_code error;
        // status follows symbolic links, so a link to a device is judged as the device. A path
        // that does not exist yet fails the exists test below and passes.
        const std::filesystem::file_status status = std::filesystem::status(PathFromUtf8(strOutput), error);
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        {
            // The hint about "-" is given only for a single output, since an export of several
            // files cannot go to standard output.
            std::fprintf(pErr,
                         "ngdb %s: %s is not a regular file (a folder, a device or a pipe); nothing written "
                         "(give a file's path%s)\n",
                         pszCommand, EscapeForMessage(strOutput).c_str(),
                         vecOutputs.size() == 1 ? ", or - for standard output" : "");
            return false;
        }
        for (const std::string& strInput : vecInputs)
        {
            std::error_code sameError;
            // An output or input that does not exist cannot match: equivalent then returns false
            // or sets sameError, and both count as different files. Callers may therefore list
            // inputs that are only possibly there.
            if (std::filesystem::equivalent(PathFromUtf8(strOutput), PathFromUtf8(strInput), sameError) &&
                !sameError)
            {
                std::fprintf(pErr, "ngdb %s: %s is one of the files it reads (%s); nothing written\n",
                             pszCommand, EscapeForMessage(strOutput).c_str(),
                             EscapeForMessage(strInput).c_str());
                return false;
            }
        }
    }
    return true;
}

int ProblemsStatus(const std::vector<std::string>& vecProblems)
{
    return vecProblems.empty() ? kExitSuccess : kExitFindings;
}
