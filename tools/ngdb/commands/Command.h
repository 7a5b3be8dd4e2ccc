// One ngdb command: its options declared on a CLI11 subcommand (whose descriptions
// make its help), its run over the parsed options, and what the commands share.
#pragma once

#include "tools/ngdb/commands/NgdbCommand.h"
#include "tools/ngdb/lookup/LookupOutput.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The streams a command reads names from and writes results and messages to.
struct CommandStreams
{
    std::FILE* m_pIn;
    std::FILE* m_pOut;
    std::FILE* m_pErr;
};

class CNgdbCommand
{
public:
    virtual ~CNgdbCommand() = default;

    // Declares the command on its own options (an App named after the command):
    // its description (the first line is its summary in the tool's help), its
    // arguments and options in the order of its usage line, and its footer.
    virtual void Declare(CLI::App& app) = 0;

    // Runs the command over the options that parsed; returns the exit status.
    virtual int Run(const CommandStreams& streams) = 0;
};

// Makes a fresh command; each command's file defines one (the table is in NgdbCommand.cpp).
using CommandFactory = std::unique_ptr<CNgdbCommand> (*)();

// The option group of the options that a command needs (its usage line shows them
// without brackets); the command itself says when one is missing.
extern const char* const g_pszNeededGroup;

// Writes the bytes of strText.
void Write(std::FILE* pFile, const std::string& strText);

// "ngdb COMMAND: ERROR" and "Try 'ngdb COMMAND --help'." on pErr; returns kExitTrouble.
int UsageError(std::FILE* pErr, const char* pszCommand, const std::string& strError);

// Declares --format with the output formats the command writes (text and json,
// and tsv with bTsv); CLI11 refuses any other before the command runs.
void AddFormatOption(CLI::App& app, std::string& strFormat, bool bTsv, const char* pszDescription);

// The format that --format named (one that AddFormatOption let through).
OutputFormat FormatNamed(const std::string& strFormat);

// A count option's check (use with transform): a plain decimal number from nMin to
// nMax, digits only (no sign, space, hex or exponent; a leading 0 is decimal, not
// octal), written back in plain decimal. Otherwise the one message "N must be a
// whole number from nMin to nMax".
CLI::Validator CountIn(std::size_t nMin, std::size_t nMax);

// Declares --db DIR, which falls back on the environment variable NGDB_DIR. Returns
// the option, whose count says whether either named a folder.
CLI::Option* AddDatabaseOption(CLI::App& app, std::string& strDb);

// False with a usage error when neither --db nor NGDB_DIR named a folder.
bool HaveDatabase(const CLI::Option* pDb, const char* pszCommand, std::FILE* pErr);

// Text from the command line in code page 1252, the viewer's: with bRaw the bytes as
// they are, otherwise converted from UTF-8. False with the reason ("not valid UTF-8",
// "U+0141 ... cannot be written in code page 1252") when it cannot be. The one
// check of the commands' names and prefixes.
bool ArgumentToCp1252(const std::string& strArg, bool bRaw, std::string& strText, std::string& strProblem);

// The one database folder of check, dump and stats: false with a usage error unless
// exactly one was given.
bool OneFolder(const std::vector<std::string>& vecFolders, const char* pszCommand, std::FILE* pErr);

// Writes NoteFolderState's notes about strFolder, each as "DIR: NOTE".
void WriteFolderNotes(std::FILE* pFile, const std::string& strFolder,
                      const std::vector<std::string>& vecNotes);

// A read of one build's files that failed (LiveFolder.h): the reason on pErr;
// returns kExitTrouble.
int UnreadableBuild(std::FILE* pErr, const std::string& strReason);

// The files that a command reads from strInput: a database folder's table files and
// marker, or strInput itself when it is a file.
std::vector<std::string> InputFilesOf(const std::string& strInput);

// The outputs of a command that writes files under temporary names and renames them
// over their places (export, import). False, with the reason on pErr and nothing
// written, when an output exists but is not a regular file (a folder, a device, a
// pipe, or a link to one: the rename would replace it, "/dev/stdout" included), or
// when it is one of the input files: the same file by identity (device and inode,
// or volume and file index on Windows), however it is named (another spelling, a
// hard link). Outputs that do not exist yet pass.
bool OutputsAreNotInputs(const char* pszCommand, const std::vector<std::string>& vecOutputs,
                         const std::vector<std::string>& vecInputs, std::FILE* pErr);

// The status of check, dump and stats after a complete read: kExitSuccess without
// problems, kExitFindings with them.
int ProblemsStatus(const std::vector<std::string>& vecProblems);
