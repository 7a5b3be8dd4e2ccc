// Files for ngdb: UTF-8 paths on every platform, whole-file reads in large blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// A path from UTF-8 text (the Windows build turns its wide command line into UTF-8).
std::filesystem::path PathFromUtf8(const std::string& strPath);

// The path as UTF-8 text, for messages.
std::string PathToUtf8(const std::filesystem::path& path);

// Opens a file as std::fopen does, with a path that may hold any character.
std::FILE* OpenFile(const std::filesystem::path& path, const char* pszMode);

// Reads a whole file into vecData in blocks of a few megabytes, reserving nSpare
// more bytes so that a caller can append without a second allocation. Returns false
// and a reason ("cannot open: ...") when the file cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<unsigned char>& vecData, std::size_t nSpare,
                   std::string& strReason);

// The size of a regular file; false with a reason when there is none, or when the
// file is too large for one buffer of this program (beyond PTRDIFF_MAX: 2 GiB in a
// 32-bit build), so that a caller's size_t never wraps to a smaller size.
bool GetFileSize(const std::filesystem::path& path, std::uintmax_t& nSize, std::string& strReason);

// Reads exactly nSize bytes of the file into pBuffer, block by block; false with a
// reason when it cannot (a file that shrank included).
bool ReadFileInto(const std::filesystem::path& path, unsigned char* pBuffer, std::size_t nSize,
                  std::string& strReason);

// True when a regular file exists at the path.
bool IsFile(const std::filesystem::path& path);
