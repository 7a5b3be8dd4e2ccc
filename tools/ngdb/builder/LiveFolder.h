// What the reading commands do in a database folder that a build may be swapping: one build's files read, a cut-short swap mended, leftovers named.
#pragma once

#include "engine/ByteSource.h"
#include "engine/EngineContext.h"
#include "tools/ngdb/builder/TableImage.h"

#include <string>
#include <vector>

// Reads the three table files of strFolder (tre, cor, ext) between two readings
// of the folder's marker and swap journal, as the engine opens them: when a swap
// changes the files meanwhile, reads them again (about 2.5 seconds of attempts in
// all). False with a reason when a file cannot be read, or when every attempt met
// a swap.
// When a swap was cut short (IsSwapCutShort), fails at once, its reason naming the
// repair (CutShortSwapReason). pbMarker, when given, receives whether the marker
// ngdb.id lay beside the files of that build (it is looked for inside the same
// readings). tries: how the attempts go (tests give an observer).
bool ReadTablesOfOneBuild(const std::string& strFolder, TableFile& tre, TableFile& cor, TableFile& ext,
                          std::string& strReason, bool* pbMarker = nullptr,
                          const OpenTries& tries = OpenTries{});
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

// Whether a swap in strFolder was cut short and stays so: the swap journal there, no
// marker, and no build holding the folder's lock (taken for a moment to know, and
// the folder read again under it). Then no attempt of a reader can succeed until
// ngdb check or the next build mends the swap, so it is not worth waiting for.
// False whenever it cannot be known (no lock file, a lock that cannot be taken).
bool IsSwapCutShort(const std::string& strFolder);

// "DIR: a swap was cut short here (.ngdb-swap); ngdb check DIR mends it (so does the
// next ngdb build)": the reason of a read that IsSwapCutShort stopped.
std::string CutShortSwapReason(const std::string& strFolder);

// Before reading strFolder: when a swap journal is there, bRepair and no build
// holds the folder's lock, mends the swap (LiveSwap.h RepairSwap) and says what it
// did; without bRepair, or while a build holds the lock, says that a swap is
// there. Then names the staging and retired folders that builds left behind. One
// sentence per note. False when a cut-short swap could not be mended (the note
// says where each file is).
bool NoteFolderState(const std::string& strFolder, bool bRepair, std::vector<std::string>& vecNotes);
