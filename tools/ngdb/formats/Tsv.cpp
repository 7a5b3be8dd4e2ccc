// TSV: the lines written and read.
#include "tools/ngdb/formats/Tsv.h"

#include "base/Cp1252.h"
#include "tools/ngdb/builder/SourceEntry.h"

#include <cstring>

namespace
{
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
    }

    bool Finish(CExportSink& sink, std::string& strReason) override
    {
        return sink.WriteWhole(m_strOut, strReason);
    }

private:
    std::string m_strOut;
};

bool ReadTsvLines(const ImportFile& tsv, CImportWriter& writer, std::string& strReason, TextEncoding encoding)
{
    std::size_t nBegin = 0;
    std::size_t nLine = 0;
    if (encoding == TextEncoding::Utf8 && tsv.m_nSize >= 3 &&
        std::memcmp(tsv.m_pData, kUtf8ByteOrderMark, 3) == 0)
        nBegin = 3;
    CTextDecoder decoder(encoding);
    while (nBegin < tsv.m_nSize)
    {
        ++nLine;
        const unsigned char* pLine = tsv.m_pData + nBegin;
        const void* pEnd = std::memchr(pLine, '\n', tsv.m_nSize - nBegin);
        std::size_t nLength = pEnd == nullptr
                                  ? tsv.m_nSize - nBegin
                                  : static_cast<std::size_t>(static_cast<const unsigned char*>(pEnd) - pLine);
        nBegin += nLength + 1;
        if (nLength > 0 && pLine[nLength - 1] == '\r')
            --nLength;
        TextSpan line{nullptr, 0};
        if (!decoder.Decode(
                pLine, nLength, [&]() { return tsv.m_strName + ":" + std::to_string(nLine); }, line,
                strReason))
            return false;
        const std::string strLine(line.m_p, line.m_n);
        if (Trimmed(strLine).empty() || strLine[0] == kCommentMark)
            continue;
        writer.AddSourceLine(ImportPlace{&tsv.m_strName, false, nLine, std::string()}, strLine);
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
    const bool bRead = ReadTsvLines(tsv, writer, strReason, encoding);
    if (!bRead)
        writer.Stop();
    return bRead;
}
