// Names database engine: the readings of a database folder's marker and swap journal that tell one build's files from a mixture, and the one open of a build's files between two of them.
#pragma once

#include "engine/EngineContext.h"

#include <cstddef>

// While ngdb swaps a new database into a folder, the journal file lies there from
// before the marker ngdb.id is moved aside until after the new marker is in place.
// Each build writes a line of its own into the marker, so the marker's bytes name
// the build whose files lie beside it.
constexpr const char* kSwapJournalName = ".ngdb-swap";
// Marker bytes compared; a longer marker (a data disc may hold anything) is
// compared on these bytes and on being longer.
constexpr std::size_t kMarkerReadLimit = 128;

// One reading of a database folder: the marker's first bytes, and, when there is
// no marker, whether the journal is there.
struct FolderReading
{
    bool m_bMarker;        // the marker opened for reading
    bool m_bMarkerLonger;  // it holds more than kMarkerReadLimit bytes
    bool m_bJournal;       // no marker, and the journal opened for reading
    std::size_t m_nMarkerLength;
    unsigned char m_abMarker[kMarkerReadLimit];
};

// Reads the marker (at most kMarkerReadLimit + 1 bytes) in pszFolder (a directory
// setting ending in a separator) and, only when it is absent, probes the journal.
// A marker that is in place says all a reader needs: a swap moves the marker out
// before any other file and puts a marker with new bytes in last, so a journal
// beside a marker that reads as before means that no file has moved yet. Saving
// that probe saves a system call at each of a search's two readings.
// False, reading empty, when a path does not fit.
bool ReadFolder(const char* pszFolder, FolderReading& reading);

// Whether the journal is in pszFolder, whatever the marker: a swap may be about to
// begin, so nothing is created there.
bool HasSwapJournal(const char* pszFolder);

// True while a swap has the marker out: the files may be any mixture, so they are
// not opened.
bool IsSwapping(const FolderReading& reading);

// True when files opened between the readings before and after belong to one
// build: the same marker bytes (or no marker either time), no swap under way in
// either reading, and no journal that appeared in between. ngdb moves the marker
// out before it moves any other file and puts a marker with a new line in last
// (also when it undoes a swap), so equal readings mean that no file moved in
// between.
bool IsSameBuild(const FolderReading& before, const FolderReading& after);

// What one attempt of a reader's open came to.
enum class OpenAttempt
{
    Opened,   // every file open (or read)
    Failed,   // a file cannot be opened; the reader keeps why
    Changed,  // the reader met a swap itself (a file that vanished): to be tried again
};

// A reader's own open of one build's files, which OpenOneBuild brackets.
class CBuildOpener
{
public:
    // Opens the files; before is the folder's reading just taken, with no swap at
    // work in it (a missing file may be created only while the folder still reads so).
    virtual OpenAttempt OpenFiles(const FolderReading& before) = 0;
    // Closes what OpenFiles opened, before an attempt that met a swap is tried again.
    virtual void CloseFiles() = 0;

protected:
    ~CBuildOpener() = default;
};

// What OpenOneBuild came to.
enum class BuildOpen
{
    Opened,  // the files are open, and all of one build
    Failed,  // a file cannot be opened, and the folder read the same before and after
    Busy,    // every attempt met a swap; the files are closed
};

// Opens one build's files in pszFolder (a directory setting; one whose paths do not
// fit, "" included, reads as having neither marker nor journal every time, so its
// files are opened as they are): each attempt reads the folder, lets opener open the
// files unless a swap has the marker out, and reads the folder again. An attempt
// counts when both readings name one build (IsSameBuild), whether the opener
// opened the files or failed; otherwise the opener closes its files and, after a
// pause, the next attempt begins. pFirstReading, when given, is the first
// attempt's reading, taken by the caller (its Begin already told). The observer
// hears, in order: Begin (unless pFirstReading), FolderRead, the opener's own
// steps, FolderReread (only after a whole open), and Waiting before each pause.
// pAccepted, when given, receives the second reading of the attempt that counted.
BuildOpen OpenOneBuild(const char* pszFolder, const OpenTries& tries, CBuildOpener& opener,
                       const FolderReading* pFirstReading = nullptr, FolderReading* pAccepted = nullptr);
