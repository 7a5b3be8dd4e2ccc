// base: files by UTF-8 path on every platform: opening, sizing, whole-file reads that keep their failure's
// reason, mapped reads, and putting a file or a folder on the disc.
#pragma once

#include "base/ByteSpan.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

class CLargeBuffer;

// A path from UTF-8 text (the Windows build turns its wide command line into UTF-8).
std::filesystem::path PathFromUtf8(const std::string& strPath);

// The path as UTF-8 text, for messages.
std::string PathToUtf8(const std::filesystem::path& path);

// The separator of a path's folders: '\\' on Windows, '/' elsewhere.
char PathSeparator();

// A folder as a directory setting, which file names are appended to: the folder
// with cSeparator behind it, unless it already ends in '/' or '\\'. An empty
// folder gives the separator alone.
std::string WithFinalSeparator(const std::string& strFolder, char cSeparator = PathSeparator());

// A UTF-8 path in the form the narrow (char) file functions take: the same text
// on POSIX, code page 1252 on Windows. False when the path cannot be written so.
bool NarrowPathFromUtf8(const std::string& strPath, std::string& strNarrow);

// Opens a file as std::fopen does, with a path that may hold any character.
std::FILE* OpenFile(const std::filesystem::path& path, const char* pszMode);

// Flushes a stream and asks the system to put its bytes on the disc.
bool SyncFile(std::FILE* pFile);

// Asks the system to put a folder's entries (names moved in or out) on the disc;
// nothing when the folder cannot be opened.
void SyncFolder(const std::filesystem::path& path);

// Moves a file over another one in the same folder, which it replaces, in one step.
// Windows: a file that a reader holds open without sharing its deletion blocks the
// move; it is tried again a few times over half a second. False with the system's
// reason when it cannot be moved.
bool MoveFileOver(const std::filesystem::path& pathFrom, const std::filesystem::path& pathTo,
                  std::string& strReason);

// The size of a regular file; false with a reason when there is none, or when the
// file is too large for one buffer of this program (beyond PTRDIFF_MAX: 2 GiB in a
// 32-bit build), so that a caller's size_t never wraps to a smaller size.
bool GetFileSize(const std::filesystem::path& path, std::uintmax_t& nSize, std::string& strReason);

// Reads exactly nSize bytes of the file into pBuffer, block by block; false with a
// reason when it cannot (a file that shrank included).
bool ReadFileInto(const std::filesystem::path& path, unsigned char* pBuffer, std::size_t nSize,
                  std::string& strReason);

// Reads a whole regular file into buffer, allocated to the file's size (the memory
// that is cheap to touch for the first time and is not cleared before the read):
// true with the size in nSize. False, with nSize 0, with GetFileSize's or
// ReadFileInto's reason, or with an empty reason when there is no memory for the
// buffer, which each caller words its own way.
bool ReadFileIntoLargeBuffer(const std::filesystem::path& path, CLargeBuffer& buffer, std::size_t& nSize,
                             std::string& strReason);

// Reads a whole file into vecData in blocks of a few megabytes, reserving nSpare
// more bytes so that a caller can append without a second allocation. Returns false
// and a reason ("no such file", "not a regular file", "read error" ...) when the
// file cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, ByteVector& vecData, std::size_t nSpare,
                   std::string& strReason);

// The same into a string.
bool ReadWholeFile(const std::filesystem::path& path, std::string& strData, std::string& strReason);

// True when a regular file exists at the path.
bool IsFile(const std::filesystem::path& path);

// One file as read-only bytes: mapped where the system can, read whole elsewhere. A
// mapping is marked for random access: a lookup touches a handful of pages spread
// over the files, and a fault then reads the page it needs, not the megabytes of
// read-ahead around it that a cold first lookup would otherwise wait for.
//
// A mapped file cut short under the mapping (copied over in place, truncated) does
// not end the process: a read of a page that the file no longer has finds zeros
// there instead of the system's SIGBUS (a handler of the POSIX half puts a page
// of zeros in its place), which the engine's decoders meet as damage, and Damaged
// says so. Changed tells, by the file's identity, size and time, that it is no
// longer the file mapped, so that its reader can open it again.
class CMappedFile
{
public:
    CMappedFile() = default;
    ~CMappedFile() { Close(); }
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    // False when the file cannot be opened, sized, mapped or read.
    bool Open(const std::filesystem::path& path);
    void Close();

    ByteSpan Span() const { return ByteSpan{m_pData, m_nSize}; }

    // True once a read found a page of the mapping gone (the file cut short).
    bool Damaged() const;
    // True when the path no longer names the file as it was opened (another file,
    // another size or time), or a read found a page gone. False for a file read whole.
    bool Changed() const;

private:
    const unsigned char* m_pData = nullptr;
    std::size_t m_nSize = 0;
    bool m_bMapped = false;
    int m_nGuard = -1;         // the mapping's place among those the fault handler guards
    std::string m_strPath;     // the path opened, for Changed
    uint64_t m_nIdentity = 0;  // the file's device and inode, mixed
    int64_t m_nTime = 0;       // its time of last change, in nanoseconds
    ByteVector m_vecData;      // the bytes, where they are read rather than mapped
};
