// A model of the record and text reads written from the file layouts alone, over the files' bytes in memory, to compare the engine with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport
{
// What CDbTable::FetchRecord should give for record nRecord of the record file
// pCor[0..nCorSize): its text-file offset and text; the empty record (-1, "") for a
// file shorter than its trailer, a text size outside 1 to 256, a record that does not
// lie wholly before the trailer, or a text without a NUL in its first min(S, 255) bytes.
struct ModelRecord
{
    int32_t m_nTextOffset;
    std::string m_strText;
};
ModelRecord ModelFetchRecord(const unsigned char* pCor, std::size_t nCorSize, int32_t nRecord);

// What CDbTable::ReadSummary should write for the line at nOffset of the text file.
std::string ModelSummary(const unsigned char* pExt, std::size_t nExtSize, int32_t nOffset);

// What CDbTable::ReadLine should write into a buffer of nSize bytes (without the NUL).
std::string ModelLine(const unsigned char* pExt, std::size_t nExtSize, int32_t nOffset, std::size_t nSize);
}  // namespace fuzzsupport
