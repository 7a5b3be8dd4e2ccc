// Reading a whole help file back, and listing it.
#include "tools/helpc/HelpReader.h"

#include "tools/helpc/HelpFileSystem.h"
#include "tools/helpc/HelpFontFile.h"

#include <map>

// Takes a help file apart into HelpFileContents and prints such contents as text. ReadHelpFile
// gets the internal files from the directory, makes sure the required ones exist, and hands each
// to its own decoder, stopping at the first that fails; contentsOut may then be partly filled.
// DescribeHelpFile works only on the decoded contents and turns offsets into titles through
// TopicAtOffset.
bool ReadHelpFile(ByteSpan file, HelpFileContents& contentsOut, std::string& strError)
{
    contentsOut = HelpFileContents();
    std::map<std::string, ByteSpan> mapFiles;
    if (!ReadHelpFileSystem(file, mapFiles, strError))
    {
        return false;
    }
    for (const auto& entry : mapFiles)
    {
        contentsOut.m_vecFileNames.push_back(entry.first);
    }
    // Checked before any decoding, so the lookups with [] below find an existing entry and do not
    // insert an empty one.
    for (const char* pszRequired : {"|SYSTEM", "|TOPIC", "|FONT", "|CONTEXT"})
    {
        if (mapFiles.count(pszRequired) == 0)
        {
            strError = std::string("no ") + pszRequired + " in the help file";
            return false;
        }
    }
    // The fonts are decoded only to verify them; they are not part of the contents handed back.
    HelpFonts fonts;
    if (!DecodeSystemFile(mapFiles["|SYSTEM"], contentsOut.m_system, strError) ||
        !DecodeFontFile(mapFiles["|FONT"], fonts, strError) ||
        !DecodeTopicFile(mapFiles["|TOPIC"], contentsOut.m_vecTopics, strError) ||
        !DecodeContextFile(mapFiles["|CONTEXT"], contentsOut.m_vecContexts, strError))
    {
        return false;
    }
    if (mapFiles.count("|CTXOMAP") != 0 &&
        !DecodeContextMapFile(mapFiles["|CTXOMAP"], contentsOut.m_vecMap, strError))
    {
        return false;
    }
    // The keyword index is optional, but its tree is useless without the data that its entries
    // point into.
    if (mapFiles.count("|KWBTREE") != 0)
    {
        if (mapFiles.count("|KWDATA") == 0)
        {
            strError = "|KWBTREE without |KWDATA";
            return false;
        }
        if (!DecodeKeywordFiles(mapFiles["|KWBTREE"], mapFiles["|KWDATA"], contentsOut.m_keywords, strError))
        {
            return false;
        }
    }
    return true;
}

// Scans all topics and keeps the greatest start that is not beyond nOffset, so the list need not
// be sorted. With topics at 0, 100 and 250, offset 180 gives the one at 100. Of two topics with
// the same offset the later in the list wins. The pointer refers into contents and lasts only as
// long as its topic list is unchanged.
const DecodedTopic* TopicAtOffset(const HelpFileContents& contents, int32_t nOffset)
{
    const DecodedTopic* pFound = nullptr;
    for (const DecodedTopic& topic : contents.m_vecTopics)
    {
        if (topic.m_nOffset <= nOffset && (pFound == nullptr || topic.m_nOffset >= pFound->m_nOffset))
        {
            pFound = &topic;
        }
    }
    return pFound;
}

std::string DescribeHelpFile(const HelpFileContents& contents)
{
    std::string strOut = "Title: " + contents.m_system.m_strTitle + "\n";
    strOut += "Copyright: " + contents.m_system.m_strCopyright + "\n";
    strOut += "Internal files:";
    for (const std::string& strName : contents.m_vecFileNames)
    {
        strOut += " " + strName;
    }
    strOut += "\n";
    // An offset before the first topic is listed as "(no topic)", so a bad reference shows up in
    // the listing without stopping it.
    auto TitleAt = [&](int32_t nOffset)
    {
        const DecodedTopic* pTopic = TopicAtOffset(contents, nOffset);
        return pTopic == nullptr ? std::string("(no topic)") : "\"" + pTopic->m_strTitle + "\"";
    };
    strOut += "Contents topic: " + TitleAt(contents.m_system.m_nContentsOffset) + "\n";
    for (const HelpContextEntry& entry : contents.m_vecMap)
    {
        strOut += "Context number " + std::to_string(entry.m_nKey) + ": " + TitleAt(entry.m_nOffset) + "\n";
    }
    for (const auto& [strKeyword, vecOffsets] : contents.m_keywords)
    {
        strOut += "Keyword \"" + strKeyword + "\":";
        for (int32_t nOffset : vecOffsets)
        {
            strOut += " " + TitleAt(nOffset);
        }
        strOut += "\n";
    }
    for (const DecodedTopic& topic : contents.m_vecTopics)
    {
        strOut += "\n== Topic at offset " + std::to_string(topic.m_nOffset) + ": " + topic.m_strTitle + "\n";
        strOut += topic.m_strText;
    }
    return strOut;
}
