// Fuzz target: the help compiler's reader of whole help files, and the compiler itself from help source.
//
// Input: either help source text (it begins with "@title") or the bytes of a help
// file. Source that parses must compile (or be refused for one of the compiler's
// stated reasons), and what it compiles must read back with the same topics in the
// same order, every context number and context id leading to its own topic. Any
// other input is read as a help file: true or false, never a read outside it.
#include "fuzz/support/FuzzSupport.h"

#include "tools/helpc/HelpCompiler.h"
#include "tools/helpc/HelpReader.h"

#include <cstring>
#include <string>

namespace
{
void CompileAndReadBack(const std::string& strSource)
{
    HelpProject project;
    std::string strError;
    if (!ParseHelpSource(strSource, project, strError))
    {
        return;
    }
    ByteVector bytes;
    if (!CompileHelp(project, bytes, strError))
    {
        FUZZ_CHECK(strError == "two context ids have the same hash" ||
                   strError.find("B+ tree") != std::string::npos ||
                   strError.find("longer than a topic block holds") != std::string::npos);
        return;
    }
    HelpFileContents contents;
    FUZZ_CHECK(ReadHelpFile(SpanOf(bytes), contents, strError));
    FUZZ_CHECK(contents.m_vecTopics.size() == project.m_vecTopics.size());
    for (std::size_t i = 0; i < project.m_vecTopics.size(); ++i)
    {
        const HelpTopic& topic = project.m_vecTopics[i];
        const DecodedTopic& decoded = contents.m_vecTopics[i];
        FUZZ_CHECK(decoded.m_strTitle == topic.m_strTitle);
        FUZZ_CHECK(TopicAtOffset(contents, decoded.m_nOffset) == &decoded);
        for (int32_t nNumber : topic.m_vecMapNumbers)
        {
            bool bFound = false;
            for (const HelpContextEntry& entry : contents.m_vecMap)
            {
                bFound = bFound || (entry.m_nKey == nNumber && entry.m_nOffset == decoded.m_nOffset);
            }
            FUZZ_CHECK(bFound);
        }
        bool bContext = false;
        for (const HelpContextEntry& entry : contents.m_vecContexts)
        {
            bContext = bContext || (entry.m_nKey == HashContextId(topic.m_strContext) &&
                                    entry.m_nOffset == decoded.m_nOffset);
        }
        FUZZ_CHECK(bContext);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const char kSourceMark[] = "@title";
    if (nSize >= sizeof kSourceMark - 1 && std::memcmp(pData, kSourceMark, sizeof kSourceMark - 1) == 0)
    {
        CompileAndReadBack(std::string(reinterpret_cast<const char*>(pData), nSize));
        return 0;
    }
    HelpFileContents contents;
    std::string strError;
    if (ReadHelpFile(ByteSpan{pData, nSize}, contents, strError))
    {
        DescribeHelpFile(contents);
    }
    return 0;
}
