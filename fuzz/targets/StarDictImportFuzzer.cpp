// Fuzz target: ngdb import of StarDict files (.ifo, .idx, .dict or .dict.dz) never reads out of bounds; what it accepts builds, and reaches a fixed point through export.
//
// Input: the .ifo, the .idx and the text, separated by kPartSeparator; a text that
// begins with gzip's magic bytes is a .dict.dz, inflated as the entries are read (as
// ngdb import does: no further than they need, then its tail checked) and then read
// again inflated first: both readings must agree.
#include "fuzz/targets/DictImportFuzzer.h"

#include "tools/ngdb/formats/Dictzip.h"

using namespace fuzzsupport;

namespace
{
struct Reading
{
    bool m_bRead;
    std::string m_strReason;
    std::string m_strText;
    std::vector<std::string> m_vecSkips;
};

Reading Read(const CExactBytes& ifo, const CExactBytes& idx, CImportText& text, CImportWriter& writer)
{
    Reading reading;
    reading.m_bRead =
        ReadStarDict(ImportFile{"in.ifo", ifo.Data(), ifo.Size()},
                     ImportFile{"in.idx", idx.Data(), idx.Size()}, text, writer, reading.m_strReason);
    if (reading.m_bRead)
    {
        reading.m_strText = writer.Text();
        for (const ImportSkip& skip : writer.Skips())
            reading.m_vecSkips.push_back(skip.m_strPlace + ": " + skip.m_strReason);
    }
    return reading;
}
}  // namespace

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
    bool bInflated = false;
    Reading asRead;
    if (nText >= 2 && pText[0] == 0x1F && pText[1] == 0x8B)
    {
        CGzipInflater inflater;
        std::string strReason;
        if (!inflater.Start(dict.Data(), dict.Size(), strReason))
            return 0;
        CImportText text("in.dict", &inflater);
        CImportWriter writer;
        asRead = Read(ifo, idx, text, writer);
        // Past the furthest need, the import's inflater only checks the tail, and a
        // failed read's message may have dropped the rest: the whole text anew.
        if (!inflater.InflateTail(kGzipTailChecked, strReason) ||
            !InflateGzip(dict.Data(), dict.Size(), vecText, strReason))
            return 0;  // a damaged .dict.dz: that is the import's failure
        pText = vecText.data();
        nText = vecText.size();
        bInflated = true;
    }
    const CExactBytes exact(pText, nText);
    CImportText text(ImportFile{"in.dict", exact.Data(), exact.Size()});
    CImportWriter writer;
    const Reading whole = Read(ifo, idx, text, writer);
    if (bInflated)
    {
        FUZZ_CHECK(asRead.m_bRead == whole.m_bRead);
        FUZZ_CHECK(asRead.m_strReason == whole.m_strReason);
        FUZZ_CHECK(asRead.m_strText == whole.m_strText);
        FUZZ_CHECK(asRead.m_vecSkips == whole.m_vecSkips);
    }
    if (!whole.m_bRead)
    {
        FUZZ_CHECK(!whole.m_strReason.empty());
        return 0;
    }
    dictfuzz::CheckImportedText(writer);
    dictfuzz::CheckFixedPoint(writer, ExchangeFormat::StarDict);
    return 0;
}
