// base: the platform seam of every part: opening a settings path the way the viewer shares it, reading a
// small file's start, positional reads and the length of an open file, the process error mode around disc probes, a pause, whether a stream is a terminal,
// the process and the machine, the time in UTC, the signals of helper threads, the open-file limit and the heap's free memory. Platform_win.cpp holds
// the Windows calls, Platform_posix.cpp the POSIX ones and the stand-ins that tests script
// (PlatformScript.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

// Process error mode flags, with the Windows values.
constexpr unsigned kSemFailCriticalErrors = 0x0001u;
constexpr unsigned kSemNoOpenFileErrorBox = 0x8000u;

// Sets the process error mode (kSem... flags) and returns the mode that was in
// force. Windows: SetErrorMode. POSIX: a stand-in variable.
unsigned PlatformSetErrorMode(unsigned nMode);

// Opens a file as std::fopen does. Directory settings end in a backslash and file
// names are appended to them, so the POSIX build turns every '\\' into '/' before
// opening. Every file open of the settings and the engine goes through here. On
// Windows a file opened only for reading shares its deletion too.
std::FILE* PlatformOpenFile(const char* pszPath, const char* pszMode);

// Reads up to nCapacity bytes from the start of a small file: true, with the count
// in nRead, when the file opened. Paths as for PlatformOpenFile. The swap check reads
// the database's marker this way twice in every search, so the POSIX build does
// it in three system calls (open, one read, close: a read of a regular file that
// returns less than asked for has reached its end), where a stream would take five.
// Windows: PlatformOpenFile and fread.
bool PlatformReadFileStart(const char* pszPath, unsigned char* pBuffer, std::size_t nCapacity,
                           std::size_t& nRead);

// Reads up to nCount bytes at nOffset of the file of a stream opened for binary
// reading, with one system call that neither uses nor moves the stream's own
// position and buffer (POSIX pread; Windows ReadFile at an offset). True, with the
// count in nRead (0 at or behind the end), unless the read failed (a folder in the
// file's place, an input/output error).
bool PlatformReadFileAt(std::FILE* pFile, int64_t nOffset, unsigned char* pOut, std::size_t nCount,
                        std::size_t& nRead);

// The length of the file of an open stream (POSIX fstat; Windows GetFileSizeEx);
// false when the system does not say.
bool PlatformFileLength(std::FILE* pFile, int64_t& nLength);

// Pauses the calling thread for about nMilliseconds. Windows: Sleep. POSIX: nanosleep.
void PlatformSleep(unsigned nMilliseconds);

// True when the stream is a terminal (a console on Windows), never for a file or a pipe.
bool IsTerminal(std::FILE* pFile);

// The id of this process.
unsigned long CurrentProcessId();

// The name of this machine; "unknown" when the system does not say.
std::string HostName();

// The calendar time nTime in UTC.
std::tm UtcTime(std::time_t nTime);

// Runs fnStart with every signal blocked in the calling thread (but those of a
// fault: SIGBUS, SIGSEGV, SIGFPE, SIGILL), then restores the thread's signals:
// threads started in fnStart inherit the blocked signals, so that a signal reaches
// the thread that called this (POSIX). Windows: runs fnStart.
void WithSignalsBlocked(const std::function<void()>& fnStart);

// True when a listening socket may take its address at once after a restart
// (SO_REUSEADDR): on POSIX; on Windows the option would let another program take
// the port.
bool ListenersReuseAddress();

// Gives the heap's free memory back to the system where the C library can
// (glibc's malloc_trim), so that a server's resident size falls once its clients
// have gone; nothing elsewhere.
void ReturnFreeMemory();

// How many files this process may have open, after raising its soft limit to the
// hard one (POSIX RLIMIT_NOFILE); 0 when the system sets no such limit that can be
// read (Windows: sockets are not counted against one).
std::size_t RaiseOpenFileLimit();
