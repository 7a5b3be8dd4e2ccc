// ngdb, the glossary keeper's command-line tool: its exit statuses and its entry point over the
// table of commands (lookup, explain, build, check, dump, stats, diff, export, import, serve: one
// file each in tools/ngdb/commands/).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Exit statuses of every command.
constexpr int kExitSuccess = 0;
constexpr int kExitFindings = 1;  // a name not found, problems in a database or a dump
constexpr int kExitTrouble = 2;   // a usage error, a bad source, files that cannot be read or written

// Runs ngdb with its arguments (UTF-8, without the program name), reading names
// from pIn for "lookup -", writing results to pOut and messages to pErr. Returns
// the exit status.
int RunNgdb(const std::vector<std::string>& vecArgs, std::FILE* pIn, std::FILE* pOut, std::FILE* pErr);
