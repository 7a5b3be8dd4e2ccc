// Reading a whole help file back: what its directory holds, its title, its maps, its topics and keywords.
#pragma once

#include "base/ByteSpan.h"
#include "tools/helpc/HelpContextFiles.h"
#include "tools/helpc/HelpKeywordFiles.h"
#include "tools/helpc/HelpSystemFile.h"
#include "tools/helpc/HelpTopicFile.h"

#include <string>
#include <vector>

struct HelpFileContents
{
    std::vector<std::string> m_vecFileNames;  // the directory, in its order
    HelpSystem m_system;
    std::vector<HelpContextEntry> m_vecContexts;  // |CONTEXT
    std::vector<HelpContextEntry> m_vecMap;       // |CTXOMAP
    HelpKeywords m_keywords;
    std::vector<DecodedTopic> m_vecTopics;
};

// Reads every part that this compiler writes, each bounded by its own size. False
// with strError naming the first damaged part; a help file of another compiler
// may use what this reader does not know and be refused.
bool ReadHelpFile(ByteSpan file, HelpFileContents& contentsOut, std::string& strError);

// The topic that a topic offset opens: the last one that starts at or before it,
// as the help viewer picks it. Null when the offset lies before the first topic.
const DecodedTopic* TopicAtOffset(const HelpFileContents& contents, int32_t nOffset);

// A readable listing of a help file's contents (for review and for "helpc --dump").
std::string DescribeHelpFile(const HelpFileContents& contents);
