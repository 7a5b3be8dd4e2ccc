// One side of a comparison: the key its records are ordered by.
#include "tools/ngdb/inspect/DiffSide.h"

#include "engine/IndexFormat.h"
#include "tools/ngdb/builder/SourceReader.h"

std::string DiffKeyOf(const char* pName, std::size_t nLength)
{
    char szKey[kIndexKeySize] = {};
    MakeNameKey(reinterpret_cast<const unsigned char*>(pName), nLength, szKey);
    return szKey;
}
