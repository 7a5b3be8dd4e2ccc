// Building a names table ("nmean") and its marker file from a checked source.
#pragma once

#include "base/ByteWriter.h"
#include "tools/ngdb/builder/LiveSwap.h"
#include "tools/ngdb/builder/SourceReader.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

// Record text size S when the build is not told one: every name (at most 23
// characters) fits with its NUL, and the size does not depend on the source.
constexpr int32_t kDefaultRecordSize = 24;

// Writes the three table files for the entries of a reader, which must have read
// the source with the same record size, sorted its entries (SortEntries) and
// matched its variants with their names (ResolveVariants):
// records in key order (same key: source order), each record's text line at the
// same place in ".ext", and the index over the distinct keys (CTreeBuilder).
// An index too big for memory is built first into the file pathPostOrder, which
// goes again (a small one never makes it); the reader gives its source back before
// that file is read. Returns false with a reason when the database would not fit
// its 32-bit offsets or the file cannot be written.
bool WriteTableFiles(CSourceReader& reader, int32_t nRecordSize, CByteWriter& treWriter,
                     CByteWriter& corWriter, CByteWriter& extWriter,
                     const std::filesystem::path& pathPostOrder, std::string& strReason);

// How a build ended. Every outcome but Built has had its message on pErr.
enum class BuildResult
{
    Built,       // the new database is in place
    Refused,     // a record size out of range, or a source with bad lines: nothing written
    Unreadable,  // the source cannot be read: nothing written
    Busy,        // another build holds the folder: nothing written
    Unwritable,  // the folder, its lock or a new file cannot be made or written: nothing written
    Unreplaced,  // a file of the old database is held open: the old database stays as it was
    Damaged,     // a swap that cannot be mended or undone: the message says where each file is
};

// The build with the default options but the record size: reads strSource, checks
// it (bad lines are reported on pErr as "SOURCE:LINE: reason"), and writes
// nmean.tre, nmean.cor, nmean.ext and ngdb.id into strOutDir (created when
// missing), as BuildDatabase with BuildOptions below. For the viewer's tests, which
// build their databases this way.
BuildResult BuildDatabase(const std::string& strSource, const std::string& strOutDir, int32_t nRecordSize,
                          std::FILE* pErr);

// How a build runs.
struct BuildOptions
{
    int32_t m_nRecordSize = kDefaultRecordSize;
    bool m_bQuiet = false;               // nothing but errors on pErr
    bool m_bProgress = false;            // the steps of the build on pErr (when it is a terminal)
    bool m_bWait = false;                // wait for another build in the folder instead of giving up
    bool m_bAllowEmpty = false;          // a source of no names may replace a database with names
    CSwapFiles* m_pSwapFiles = nullptr;  // the swap's file operations (nullptr: the real ones)
    int m_nGatePauseMs = 200;            // see SwapOptions
};

// The build command with options. Holds the folder's build lock (BuildLock.h) from
// before the first file is written to after the swap: another build's lock gives
// Busy and a message naming its holder, or, with m_bWait, a wait. Mends a swap that a
// crash cut short (RepairSwap) and removes what earlier builds left behind. The
// files, the marker with its new line ("NGDB-BUILD <generation> ..."; generation
// one more than the old marker's when that is ngdb's, else 1), are written into a
// staging folder of the build's own in strOutDir, written through to the disk, and
// put in place by PlaceDatabase (LiveSwap.h), so that a viewer reading strOutDir
// meanwhile reads the old database or the new one, never a mixture and never a
// half-written file. When a file of the old database is held open and cannot be
// replaced, the old database stays as it was and the result is Unreplaced. A source
// of no names over a database that has names is Refused unless m_bAllowEmpty: an
// empty file or an import that kept nothing must not empty a live glossary.
BuildResult BuildDatabase(const std::string& strSource, const std::string& strOutDir,
                          const BuildOptions& options, std::FILE* pErr);
