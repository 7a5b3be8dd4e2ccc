// The "|SYSTEM" internal file: the help file's version, title, copyright and contents topic.
#pragma once

#include "base/ByteSpan.h"

#include <string>

// Layout (integers little-endian):
//   0  uint16 magic 0x036C
//   2  uint16 minor version: 21, a Windows 3.1 help file (records follow; above 16)
//   4  uint16 major version 1
//   6  int32 date of the build, seconds since 1980; 0 here, so that builds repeat exactly
//  10  uint16 flags: 4, the topic file comes in 4096-byte blocks, each LZ77-compressed
//      (this writer stores literals only; HelpTopicFile.h says why compressed at all)
//  12  records to the end: uint16 type, uint16 size, size bytes of data
//        type 1 title (string and NUL), 2 copyright (string and NUL),
//        3 contents (int32 topic offset of the contents topic)

constexpr unsigned int kSystemMagic = 0x036C;
constexpr unsigned int kSystemMinorVersion = 21;
constexpr unsigned int kSystemMajorVersion = 1;
constexpr unsigned int kSystemFlagsCompressed4k = 4;
constexpr unsigned int kSystemRecordTitle = 1;
constexpr unsigned int kSystemRecordCopyright = 2;
constexpr unsigned int kSystemRecordContents = 3;

struct HelpSystem
{
    unsigned int m_nMinorVersion = kSystemMinorVersion;
    unsigned int m_nFlags = kSystemFlagsCompressed4k;
    std::string m_strTitle;
    std::string m_strCopyright;
    int32_t m_nContentsOffset = -1;  // -1: no contents record
};

ByteVector EncodeSystemFile(const HelpSystem& system);

// False (with strError) on a bad magic, a version before records (16 or less), a
// topic file in another form than 4096-byte compressed blocks, or a record that
// runs past the end.
bool DecodeSystemFile(ByteSpan file, HelpSystem& systemOut, std::string& strError);
