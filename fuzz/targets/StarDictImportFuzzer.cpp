// Fuzz target: ngdb import of StarDict files (.ifo, .idx, .dict or .dict.dz) never reads out of bounds; what it accepts builds, and reaches a fixed point through export.
//
// Input: the .ifo, the .idx and the text, separated by kPartSeparator; a text that
// begins with gzip's magic bytes is inflated first, as a .dict.dz is.
#include "fuzz/targets/DictImportFuzzer.h"

#include "tools/ngdb/Dictzip.h"

using namespace fuzzsupport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize)
{
    const std::vector<Part> vecParts = SplitParts(pData, nSize, 3);
    if (vecParts.size() != 3)
        return 0;
    const CExactBytes ifo(vecParts[0]);
    const CExactBytes idx(vecParts[1]);
    const CExactBytes dict(vecParts[2]);
    std::vector<unsigned char> vecText;
    const unsigned char* pText = dict.Data();
    std::size_t nText = dict.Size();
    if (nText >= 2 && pText[0] == 0x1F && pText[1] == 0x8B)
    {
        std::string strReason;
        if (!InflateGzip(pText, nText, vecText, strReason))
            return 0;
        pText = vecText.data();
        nText = vecText.size();
    }
    const CExactBytes text(pText, nText);
    CImportWriter writer;
    std::string strReason;
    if (!ReadStarDict(ImportFile{"in.ifo", ifo.Data(), ifo.Size()},
                      ImportFile{"in.idx", idx.Data(), idx.Size()},
                      ImportFile{"in.dict", text.Data(), text.Size()}, writer, strReason))
    {
        FUZZ_CHECK(!strReason.empty());
        return 0;
    }
    dictfuzz::CheckImportedText(writer);
    dictfuzz::CheckFixedPoint(writer, DictFormat::StarDict);
    return 0;
}
