// Names and paths of a table's three files in the names-database directory.
#pragma once

#include <cstddef>

constexpr int kNamesTable = 1;  // the only table the viewer opens
constexpr const char* kTextFileExtension = ".ext";
constexpr const char* kRecordFileExtension = ".cor";
constexpr const char* kIndexFileExtension = ".tre";
constexpr std::size_t kTablePathSize = 256;  // each file path is built in a buffer this size

// Base name of table nTable ("nmean" for table 1), or nullptr for a number that
// names no table (0, negative, or beyond the list).
const char* GetTableBaseName(int nTable);

// Builds directory + base name + extension into pszPath (kTablePathSize bytes).
// Returns false, leaving an empty path, when the directory is empty (unusable) or
// the path does not fit: the directory may be at most 246 characters long.
bool BuildTablePath(char* pszPath, const char* pszDirectory, const char* pszBaseName,
                    const char* pszExtension);
