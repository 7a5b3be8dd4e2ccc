// Fuzz target: ngdb import of dictd files (.index and .dict) never reads out of bounds; what it accepts builds, and reaches a fixed point through export.
//
// Input: the .index and the text, separated by kPartSeparator.
#include "fuzz/targets/DictImportFuzzer.h"

using namespace fuzzsupport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize)
{
    const std::vector<Part> vecParts = SplitParts(pData, nSize, 2);
    if (vecParts.size() != 2)
        return 0;
    const CExactBytes index(vecParts[0]);
    const CExactBytes dict(vecParts[1]);
    CImportWriter writer;
    std::string strReason;
    if (!ReadDictd(ImportFile{"in.index", index.Data(), index.Size()},
                   ImportFile{"in.dict", dict.Data(), dict.Size()}, writer, strReason))
    {
        FUZZ_CHECK(!strReason.empty());
        return 0;
    }
    dictfuzz::CheckImportedText(writer);
    dictfuzz::CheckFixedPoint(writer, ExchangeFormat::Dictd);
    return 0;
}
