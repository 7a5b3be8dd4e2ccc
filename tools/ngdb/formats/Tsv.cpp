// TSV: the lines written and read.
#include "tools/ngdb/formats/Tsv.h"

#include "base/Cp1252.h"
#include "tools/ngdb/builder/SourceEntry.h"

#include <cstring>

namespace
{
// Collects the whole export in m_strOut, one Add after another, and hands it to the sink in a
// single write in Finish; nothing reaches the sink before that.
class CTsvWriter : public CExportWriter
{
public:
    void Add(const ExportEntry& entry) override
    {
        for (const EntryRecord& record : entry.m_vecRecords)
        {
            m_strOut += record.m_strName;
            for (const std::string& strField : record.m_vecFields)
                m_strOut += "\t" + strField;
            m_strOut += '\n';
        }
        // The name's variants on a variant line behind its records, as dump writes them.
        for (std::size_t i = 0; i < entry.m_vecVariants.size(); ++i)
            m_strOut += (i == 0 ? "" : std::string(1, kVariantSeparator) + " ") + entry.m_vecVariants[i];
        // Closes the list the loop began: variants v1 and v2 of headword h give v1,
        // kVariantSeparator, a space, v2, then kVariantListEnd, kVariantWord and h with a space
        // before each of the last two.
        if (!entry.m_vecVariants.empty())
            m_strOut +=
                std::string(1, kVariantListEnd) + " " + kVariantWord + " " + entry.m_strHeadword + "\n";
    }

    bool Finish(CExportSink& sink, std::string& strReason) override
    {
        return sink.WriteWhole(m_strOut, strReason);
    }

private:
    std::string m_strOut;
};

// Goes over the file twice: a scan of the raw bytes for a variant line, then the decoding pass
// that gives the lines to the writer. The scan comes first because ExpectVariants has to be called
// before the names whose keys it keeps.
bool ReadTsvLines(const ImportFile& tsv, CImportWriter& writer, std::string& strReason, TextEncoding encoding)
{
    std::size_t nBegin = 0;
    std::size_t nLine = 0;
    if (encoding == TextEncoding::Utf8 && tsv.m_nSize >= 3 &&
        std::memcmp(tsv.m_pData, kUtf8ByteOrderMark, 3) == 0)
        nBegin = 3;
    CTextDecoder decoder(encoding);
    // A line without a TAB may be a variant line; the names' keys are then kept for it.
    for (std::size_t i = nBegin; i < tsv.m_nSize;)
    {
        const void* pEnd = std::memchr(tsv.m_pData + i, '\n', tsv.m_nSize - i);
        const std::size_t nEnd =
            pEnd == nullptr ? tsv.m_nSize
                            : static_cast<std::size_t>(static_cast<const unsigned char*>(pEnd) - tsv.m_pData);
        if (nEnd > i && tsv.m_pData[i] != kCommentMark &&
            std::memchr(tsv.m_pData + i, '\t', nEnd - i) == nullptr &&
            std::memchr(tsv.m_pData + i, kVariantListEnd, nEnd - i) != nullptr)
        {
            writer.ExpectVariants();
            break;
        }
        i = nEnd + 1;
    }
    while (nBegin < tsv.m_nSize)
    {
        // Counts the skipped lines too, so that the numbers in messages match the file.
        ++nLine;
        const unsigned char* pLine = tsv.m_pData + nBegin;
        const void* pEnd = std::memchr(pLine, '\n', tsv.m_nSize - nBegin);
        std::size_t nLength = pEnd == nullptr
                                  ? tsv.m_nSize - nBegin
                                  : static_cast<std::size_t>(static_cast<const unsigned char*>(pEnd) - pLine);
        // Steps over the line feed; a last line without one leaves nBegin at m_nSize + 1, which
        // ends the loop. A line of a, TAB, b, CR and LF has nLength 4 and moves nBegin by 5;
        // dropping the CR then leaves 3.
        nBegin += nLength + 1;
        if (nLength > 0 && pLine[nLength - 1] == '\r')
            --nLength;
        TextSpan line{nullptr, 0};
        if (!decoder.Decode(
                pLine, nLength, [&]() { return tsv.m_strName + ":" + std::to_string(nLine); }, line,
                strReason))
            return false;
        const std::string strLine(line.m_p, line.m_n);
        // Comment lines are skipped only after decoding, so an unreadable byte in one of them also
        // fails the import.
        if (Trimmed(strLine).empty() || strLine[0] == kCommentMark)
            continue;
        const ImportPlace place{&tsv.m_strName, false, nLine, std::string()};
        if (strLine.find('\t') == std::string::npos && strLine.find(kVariantListEnd) != std::string::npos)
            writer.AddVariantLine(place, strLine);
        else
            writer.AddSourceLine(place, strLine);
    }
    writer.Finish();
    return true;
}

}  // namespace

std::unique_ptr<CExportWriter> MakeTsvWriter()
{
    return std::make_unique<CTsvWriter>();
}

bool ReadTsv(const ImportFile& tsv, CImportWriter& writer, std::string& strReason, TextEncoding encoding)
{
    // The writer gets Finish from ReadTsvLines when the whole file was decoded, or Stop here when
    // a line was not, never both.
    const bool bRead = ReadTsvLines(tsv, writer, strReason, encoding);
    if (!bRead)
        writer.Stop();
    return bRead;
}
