// Fuzz target: the markup reduction of StarDict's HTML, Pango and XDXF entries never reads out of bounds, takes time linear in its input, and never makes the text longer.
//
// Input: the markup. libFuzzer's -timeout (scripts/fuzz) bounds each input's time:
// a search that went back over the text for every '&' or '<' would exceed it on the
// long inputs that this target is given.
#include "fuzz/support/FuzzSupport.h"

#include "tools/ngdb/formats/StarDict.h"

#include <string>

using namespace fuzzsupport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize)
{
    const CExactBytes markup(pData, nSize);
    const std::string strMarkup(reinterpret_cast<const char*>(markup.Data()), markup.Size());
    const std::string strPlain = ReduceMarkup(strMarkup);
    // A tag becomes at most a line feed, an entity at most its own length in UTF-8.
    FUZZ_CHECK(strPlain.size() <= strMarkup.size());
    // Text without tags or entities is its own plain text.
    if (strMarkup.find_first_of("<&") == std::string::npos)
        FUZZ_CHECK(strPlain == strMarkup);
    return 0;
}
