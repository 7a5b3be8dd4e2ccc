// Export of a glossary to other programs' formats: the glossary read, each of its names given to the format's writer, the files written.
#pragma once

#include "tools/ngdb/formats/ExportGlossary.h"
#include "tools/ngdb/formats/ExportWriter.h"

#include <cstdio>
#include <string>
#include <vector>

// Makes the files of the format. False with a reason when a limit of the format
// is passed (offsets beyond 4 GB, a text too large for dictzip).
bool MakeExportFiles(const CExportGlossary& glossary, const ExportOptions& options,
                     std::vector<ExportFile>& vecFiles, std::string& strReason);

// ngdb export: reads strInput, writes the files (each under a temporary name, then
// renamed), reports on pErr. Returns the exit status (0 or 2).
int ExportGlossary(const std::string& strInput, const ExportOptions& options, std::FILE* pOut,
                   std::FILE* pErr);
