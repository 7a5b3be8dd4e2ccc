// A table file of a database folder read whole into memory, for the commands that read every byte.
#pragma once

#include "base/ByteSpan.h"
#include "base/LargeBuffer.h"

#include <cstddef>
#include <string>

struct TableFile
{
    CLargeBuffer m_buffer;
    std::size_t m_nSize = 0;
    ByteSpan Span() const { return ByteSpan{m_buffer.Data(), m_nSize}; }
};

// Reads the table file with the extension (".tre", ".cor", ".ext") of the folder.
// False with a reason ("DIR/nmean.cor: cannot read: no such file") otherwise.
bool ReadTableFile(const std::string& strFolder, const char* pszExtension, TableFile& file,
                   std::string& strReason);

// The folder's path and a file name in it, for messages.
std::string InFolder(const std::string& strFolder, const std::string& strName);
