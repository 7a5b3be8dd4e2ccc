// StarDict's dictionaries (.ifo, .idx, and .dict or .dict.dz): the export's writer and the import's reader side by side.
#pragma once

#include "tools/ngdb/formats/ExportWriter.h"
#include "tools/ngdb/formats/ImportText.h"
#include "tools/ngdb/formats/ImportWriter.h"

#include <memory>
#include <string>

// The .ifo (version 3.0.0, the book name, description and website, the counts), the
// .idx in StarDict's order with 32-bit offsets, then the text (.dict.dz or .dict).
std::unique_ptr<CExportWriter> MakeStarDictWriter(const ExportOptions& options);

// Reads the three files (ifo, idx, dict) into the writer: versions 2.4.2 and 3.0.0,
// 32-bit offsets (or 64 in 3.0.0), typed fields with or without sametypesequence;
// marked-up fields reduced to plain text (ReduceMarkup), pictures and sounds left out.
// A .syn (pSyn, when there is one) gives variants: each synonym a variant of its
// word's name (CImportWriter::AddVariant).
bool ReadStarDict(const ImportFile& ifo, const ImportFile& idx, const ImportFile& dict, CImportWriter& writer,
                  std::string& strReason, const ImportFile* pSyn = nullptr);
bool ReadStarDict(const ImportFile& ifo, const ImportFile& idx, CImportText& dict, CImportWriter& writer,
                  std::string& strReason, const ImportFile* pSyn = nullptr);

// The order in which StarDict readers binary-search an .idx: ASCII letters
// compared without case (g_ascii_strcasecmp), ties broken by bytes (strcmp).
int CompareStarDictWords(const std::string& strLeft, const std::string& strRight);

// Plain text of StarDict's marked-up entries (HTML 'h', Pango markup 'g', XDXF
// 'x'): tags removed, <br>, </p>, </div> and </li> (and XDXF's line-ending
// tags) made line feeds, the five named entities, &nbsp; and numeric character
// references decoded; an unknown or unterminated entity is kept as it stands.
std::string ReduceMarkup(const std::string& strMarkup);
