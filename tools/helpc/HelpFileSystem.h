// The help file's container: its header, the internal files and the directory that names them.
#pragma once

#include "base/ByteSpan.h"

#include <map>
#include <string>

// Layout (integers little-endian):
//   0   HELPHEADER, 16 bytes: uint32 magic 0x00035F3F, int32 offset of the
//       directory's file header, int32 first free block (-1: none), int32 file size
//   then internal files, each a FILEHEADER of 9 bytes (int32 space reserved
//   including these 9 bytes, int32 bytes used, uint8 flags 4) and its bytes.
// The directory is itself an internal file: a B+ tree (HelpBTree.h) of 1024-byte
// pages whose entries are (name, NUL, int32 offset of that file's FILEHEADER),
// sorted by the bytes of the name. Readers refuse a file whose reserved space is
// below its used bytes plus 9, so the writer reserves exactly that.

constexpr uint32_t kHelpFileMagic = 0x00035F3F;
constexpr std::size_t kHelpHeaderSize = 16;
constexpr std::size_t kInternalFileHeaderSize = 9;
constexpr unsigned int kInternalFileFlags = 4;

// Internal files by name ("|SYSTEM", "|TOPIC", ...); std::map keeps them in the
// byte order of their names, which is the directory's order.
using HelpFiles = std::map<std::string, ByteVector>;

// Writes the whole help file. False (with strError) only when the directory does
// not fit its tree.
bool WriteHelpFileSystem(const HelpFiles& files, ByteVector& fileOut, std::string& strError);

// Finds every internal file of a help file. Each header, offset and size is checked
// against the file's length; a name listed twice, a directory out of order or a
// file that overlaps the header is refused with strError.
bool ReadHelpFileSystem(ByteSpan file, std::map<std::string, ByteSpan>& filesOut, std::string& strError);
