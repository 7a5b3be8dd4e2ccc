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

// How an export ended. Every outcome but Exported has had its message on pErr.
enum class ExportResult
{
    Exported,
    InputRefused,  // the glossary cannot be read, or its source has bad lines: nothing written
    // A record that no export can hold, a limit of the format passed, or a file that
    // cannot be written: nothing written (standard output: not all of it).
    NotWritten,
};

// ngdb export: reads strInput, writes the files (each under a temporary name, then
// renamed), reports on pErr.
ExportResult ExportGlossary(const std::string& strInput, const ExportOptions& options, std::FILE* pOut,
                            std::FILE* pErr);
