// TSV files (NAME TAB FIELD... per line, as a glossary source holds them): the export's writer and the import's reader side by side.
#pragma once

#include "tools/ngdb/formats/ExportWriter.h"
#include "tools/ngdb/formats/ImportText.h"
#include "tools/ngdb/formats/ImportWriter.h"
#include "tools/ngdb/formats/TextEncoding.h"

#include <memory>
#include <string>

// One line per record: its name and its fields, each after a TAB.
std::unique_ptr<CExportWriter> MakeTsvWriter();

// A TSV file: NAME TAB FIELD... per line; '#' lines and blank lines skipped. The
// file is read in encoding (UTF-8, a byte order mark at its start skipped, unless told).
bool ReadTsv(const ImportFile& tsv, CImportWriter& writer, std::string& strReason,
             TextEncoding encoding = TextEncoding::Utf8);
