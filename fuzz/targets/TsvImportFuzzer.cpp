// Fuzz target: ngdb import of a TSV file never reads out of bounds; the lines it keeps build, and reach a fixed point through both exports.
//
// Input: the TSV file.
#include "fuzz/targets/DictImportFuzzer.h"

using namespace fuzzsupport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize)
{
    const CExactBytes tsv(pData, nSize);
    CImportWriter writer;
    std::string strReason;
    if (!ReadTsv(ImportFile{"in.tsv", tsv.Data(), tsv.Size()}, writer, strReason))
    {
        FUZZ_CHECK(!strReason.empty());
        return 0;
    }
    dictfuzz::CheckImportedText(writer);
    dictfuzz::CheckFixedPoint(writer, ExchangeFormat::StarDict);
    dictfuzz::CheckFixedPoint(writer, ExchangeFormat::Dictd);
    return 0;
}
