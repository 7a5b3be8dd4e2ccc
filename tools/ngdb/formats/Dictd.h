// dictd's databases (.index, and .dict.dz or .dict): the export's writer and the import's reader side by side, with the base-64 numbers of the index.
#pragma once

#include "tools/ngdb/formats/ExportWriter.h"
#include "tools/ngdb/formats/ImportText.h"
#include "tools/ngdb/formats/ImportWriter.h"
#include "tools/ngdb/formats/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// True for dictd's own entries of a database ("00-database-short" and the others, or
// "00databaseshort" in a database that is not "allchars"): no names, wherever they
// turn up (programs that convert a dictd database keep them as words).
bool IsDictdDatabaseEntry(TextSpan word);

// A text that begins with its headword on a line of its own, as dictd's databases
// write it (and programs that convert them keep it): when the first line of text is
// word in other capitals (or, in a database that is not "allchars", the word with
// its punctuation), name becomes that line, as written, and text the rest.
void TakeHeadwordLine(TextSpan word, TextSpan& text, TextSpan& name);

// True when a text's first line (trimmed) names the word as TakeHeadwordLine takes it.
bool HeadwordLineNames(TextSpan line, TextSpan word);

// A hash of a word in the form a headword line names it by (small letters; without
// ASCII punctuation, and spaces at its ends): a line and every word it names
// (HeadwordLineNames) hash alike. False, without reading on, when that form is longer
// than nMaxCharacters; nCharacters is its length.
bool HeadwordHash(TextSpan word, std::size_t nMaxCharacters, uint64_t& nHash, std::size_t& nCharacters);

// dictd's numbers: offsets and lengths in base 64, most significant digit first.
std::string EncodeDictdNumber(uint64_t nValue);
// dictd's base-64 number; false for an empty text, a character outside the
// alphabet, or a value beyond 2^60.
bool DecodeDictdNumber(const char* p, std::size_t nLength, uint64_t& nValue);

// The .index (WORD TAB OFFSET TAB LENGTH, in byte order; the word in small letters)
// with the database's own entries ("00-database-short" and the others), then the
// text: each entry's headword line and its definition.
std::unique_ptr<CExportWriter> MakeDictdWriter(const ExportOptions& options);

// Reads dictd's two files (index, dict) into the writer; the database's own
// entries are left out, and a first line that writes the word is taken as its headword.
// The files are read in encoding when one is given; otherwise in UTF-8 when the
// index has the entry 00-database-utf8, and in Latin-1 (8-bit, as older databases
// are) when it has not, but for lines and texts that are well-formed UTF-8
// (TextEncoding::Utf8ElseLatin1).
bool ReadDictd(const ImportFile& index, const ImportFile& dict, CImportWriter& writer, std::string& strReason,
               std::optional<TextEncoding> encoding = std::nullopt);
bool ReadDictd(const ImportFile& index, CImportText& dict, CImportWriter& writer, std::string& strReason,
               std::optional<TextEncoding> encoding = std::nullopt);
