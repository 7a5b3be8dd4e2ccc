// The exit status that a command makes of what a part below it reports: each defined in the command's own file.
#pragma once

#include "tools/ngdb/builder/DbBuilder.h"
#include "tools/ngdb/formats/Export.h"
#include "tools/ngdb/formats/Import.h"
#include "tools/ngdb/inspect/DbDiff.h"
#include "tools/ngdb/serve/DictGlossary.h"

// The parts below commands/ report what happened and say it on pErr; these are the
// one place where each outcome becomes kExitSuccess, kExitFindings or kExitTrouble.
int ExitStatusOf(BuildResult result);   // BuildCommand.cpp
int ExitStatusOf(DiffResult result);    // DiffCommand.cpp
int ExitStatusOf(ExportResult result);  // ExportCommand.cpp
int ExitStatusOf(ImportResult result);  // ImportCommand.cpp
int ExitStatusOf(ServeResult result);   // ServeCommand.cpp
