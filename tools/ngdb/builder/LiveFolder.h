// What the reading commands do in a database folder that a build may be swapping: one build's files read, a cut-short swap mended, leftovers named.
#pragma once

#include "engine/ByteSource.h"
#include "tools/ngdb/builder/TableImage.h"

#include <string>
#include <vector>

// Reads the three table files of strFolder (tre, cor, ext) between two readings
// of the folder's marker and swap journal, as the engine opens them: when a swap
// changes the files meanwhile, reads them again (about 2.5 seconds of attempts in
// all). False with a reason when a file cannot be read, or when every attempt met
// a swap.
bool ReadTablesOfOneBuild(const std::string& strFolder, TableFile& tre, TableFile& cor, TableFile& ext,
                          std::string& strReason);
// The same for the record and text files alone.
bool ReadRecordsOfOneBuild(const std::string& strFolder, TableFile& cor, TableFile& ext,
                           std::string& strReason);

// Opens the record and text files of strFolder as buffered streams between two
// readings of the folder, as the engine opens them, for a command that then reads
// them record by record as the viewer reads its open files.
// False with a reason when a file cannot be opened or every attempt met a swap.
bool OpenRecordsOfOneBuild(const std::string& strFolder, CStreamSource& cor, CStreamSource& ext,
                           std::string& strReason);
// The same, and the index read whole into *pTre (when not nullptr) from the same build.
bool OpenRecordsOfOneBuild(const std::string& strFolder, CStreamSource& cor, CStreamSource& ext,
                           TableFile* pTre, std::string& strReason);

// Before reading strFolder: when a swap journal is there, bRepair and no build
// holds the folder's lock, mends the swap (LiveSwap.h RepairSwap) and says what it
// did; without bRepair, or while a build holds the lock, says that a swap is
// there. Then names the staging and retired folders that builds left behind. One
// sentence per note. False when a cut-short swap could not be mended (the note
// says where each file is).
bool NoteFolderState(const std::string& strFolder, bool bRepair, std::vector<std::string>& vecNotes);
