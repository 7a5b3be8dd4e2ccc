// The help compiler: the internal files of a help project, put together into one help file.
#include "tools/helpc/HelpCompiler.h"

#include "tools/helpc/HelpContextFiles.h"
#include "tools/helpc/HelpFileSystem.h"
#include "tools/helpc/HelpFontFile.h"
#include "tools/helpc/HelpKeywordFiles.h"
#include "tools/helpc/HelpSystemFile.h"
#include "tools/helpc/HelpTopicFile.h"

// Turns a help project into the bytes of one help file. Topics are encoded first, because the
// contents link, the context tables and the keyword index all refer to topics by the offsets this
// yields. The encoded parts gather in a HelpFiles collection under their internal names, and
// WriteHelpFileSystem finally joins them. The fonts do not depend on the project: they are a fixed
// table whose order is what font numbers refer to.
HelpFonts StandardHelpFonts()
{
    HelpFonts fonts;
    fonts.m_vecFaceNames = {"Arial", "Courier New"};
    HelpFontDescriptor body;
    HelpFontDescriptor title;
    title.m_nAttributes = kFontBold;
    title.m_nHalfPoints = 28;
    // The dark green of the viewer's answers, a little lighter for a heading.
    title.m_aColour[0] = 0x1E;
    title.m_aColour[1] = 0x50;
    title.m_aColour[2] = 0x14;
    HelpFontDescriptor subheading;
    subheading.m_nAttributes = kFontBold;
    subheading.m_nHalfPoints = 22;
    HelpFontDescriptor bold;
    bold.m_nAttributes = kFontBold;
    HelpFontDescriptor code;
    code.m_nFamily = kFontFamilyModern;
    // An index into m_vecFaceNames, so 1 selects "Courier New"; reordering the names changes the
    // font of code text.
    code.m_nFaceName = 1;
    // In the order of HelpFont.
    fonts.m_vecDescriptors = {body, title, subheading, bold, code};
    static_assert(kHelpFontCount == 5, "one descriptor for each HelpFont");
    return fonts;
}

bool CompileHelp(const HelpProject& project, ByteVector& fileOut, std::string& strError)
{
    HelpFiles files;
    std::vector<int32_t> vecOffsets;
    // The loop below looks up vecOffsets by topic index, so it needs one offset per topic, in
    // project order.
    if (!EncodeTopicFile(project, files["|TOPIC"], vecOffsets, strError))
    {
        return false;
    }

    HelpSystem system;
    system.m_strTitle = project.m_strTitle;
    system.m_strCopyright = project.m_strCopyright;
    // A project without topics has no first offset, and -1 stands in for it.
    system.m_nContentsOffset = vecOffsets.empty() ? -1 : vecOffsets.front();
    files["|SYSTEM"] = EncodeSystemFile(system);
    files["|FONT"] = EncodeFontFile(StandardHelpFonts());

    std::vector<HelpContextEntry> vecContexts;
    std::vector<HelpContextEntry> vecMap;
    HelpKeywords keywords;
    for (std::size_t i = 0; i < project.m_vecTopics.size(); ++i)
    {
        const HelpTopic& topic = project.m_vecTopics[i];
        vecContexts.push_back(HelpContextEntry{HashContextId(topic.m_strContext), vecOffsets[i]});
        for (int32_t nNumber : topic.m_vecMapNumbers)
        {
            vecMap.push_back(HelpContextEntry{nNumber, vecOffsets[i]});
        }
        for (const std::string& strKeyword : topic.m_vecKeywords)
        {
            keywords[strKeyword].push_back(vecOffsets[i]);
        }
    }
    if (!EncodeContextFile(vecContexts, files["|CONTEXT"], strError))
    {
        return false;
    }
    // Written even when no topic has a map number; the file then holds just a count of zero.
    files["|CTXOMAP"] = EncodeContextMapFile(vecMap);
    // The test for keywords comes first so that a project without any does not create the three
    // keyword entries, which files[...] would otherwise add as empty files.
    if (!keywords.empty() &&
        !EncodeKeywordFiles(keywords, files["|KWBTREE"], files["|KWDATA"], files["|KWMAP"], strError))
    {
        return false;
    }
    return WriteHelpFileSystem(files, fileOut, strError);
}
