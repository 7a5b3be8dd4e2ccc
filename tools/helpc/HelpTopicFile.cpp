// The "|TOPIC" internal file: the link stream of topic headers and paragraphs, its blocks, and reading it back.
#include "tools/helpc/HelpTopicFile.h"

#include "tools/helpc/HelpContextFiles.h"

#include <cstdio>

// ---- compressed integers

void PutCompressedUShort(CHelpByteWriter& writer, unsigned int nValue)
{
    if (nValue < 0x80)
    {
        writer.PutByte(nValue * 2);
    }
    else
    {
        writer.PutUInt16(nValue * 2 + 1);
    }
}

void PutCompressedShort(CHelpByteWriter& writer, int nValue)
{
    if (nValue >= -0x40 && nValue < 0x40)
    {
        writer.PutByte(static_cast<unsigned int>(nValue + 0x40) * 2);
    }
    else
    {
        writer.PutUInt16(static_cast<unsigned int>(nValue + 0x4000) * 2 + 1);
    }
}

void PutCompressedULong(CHelpByteWriter& writer, uint32_t nValue)
{
    if (nValue < 0x8000)
    {
        writer.PutUInt16(nValue * 2);
    }
    else
    {
        writer.PutUInt32(nValue * 2 + 1);
    }
}

void PutCompressedLong(CHelpByteWriter& writer, int32_t nValue)
{
    if (nValue >= -0x4000 && nValue < 0x4000)
    {
        writer.PutUInt16(static_cast<unsigned int>(nValue + 0x4000) * 2);
    }
    else
    {
        writer.PutUInt32(static_cast<uint32_t>(nValue + 0x4000000) * 2 + 1);
    }
}

unsigned int GetCompressedUShort(CHelpByteReader& reader)
{
    const unsigned int nFirst = reader.GetByte();
    if ((nFirst & 1) == 0)
    {
        return nFirst / 2;
    }
    return nFirst / 2 + 128 * reader.GetByte();
}

int GetCompressedShort(CHelpByteReader& reader)
{
    const unsigned int nFirst = reader.GetByte();
    if ((nFirst & 1) == 0)
    {
        return static_cast<int>(nFirst / 2) - 0x40;
    }
    return static_cast<int>(nFirst / 2 + 128 * reader.GetByte()) - 0x4000;
}

uint32_t GetCompressedULong(CHelpByteReader& reader)
{
    const uint32_t nFirst = reader.GetUInt16();
    if ((nFirst & 1) == 0)
    {
        return nFirst / 2;
    }
    return nFirst / 2 + 0x8000u * reader.GetUInt16();
}

int32_t GetCompressedLong(CHelpByteReader& reader)
{
    const uint32_t nFirst = reader.GetUInt16();
    if ((nFirst & 1) == 0)
    {
        return static_cast<int32_t>(nFirst / 2) - 0x4000;
    }
    return static_cast<int32_t>(nFirst / 2 + 0x8000u * reader.GetUInt16()) - 0x4000000;
}

// ---- writing

namespace
{
struct LinkPlace
{
    std::size_t m_nAt;       // offset in the link stream
    unsigned int m_nType;    // kLinkTopicHeader or kLinkText
    uint32_t m_nCharacters;  // a text link's length in characters
};

int32_t TopicPosOf(std::size_t nAt)
{
    return static_cast<int32_t>(nAt + kTopicBlockHeaderSize);
}

// One paragraph's LinkData1 and LinkData2: the strings and commands alternate,
// a string (perhaps empty) before each command.
class CParagraphWriter
{
public:
    void Text(const std::string& str) { m_strPending += str; }
    void Command(std::initializer_list<unsigned int> bytes, int32_t nArgument = 0, int nArgumentSize = 0)
    {
        m_text.PutStringZ(m_strPending);
        m_strPending.clear();
        for (unsigned int nByte : bytes)
        {
            m_commands.PutByte(nByte);
        }
        if (nArgumentSize == 2)
        {
            m_commands.PutInt16(nArgument);
        }
        else if (nArgumentSize == 4)
        {
            m_commands.PutInt32(nArgument);
        }
    }
    HelpBytes Commands() { return m_commands.Take(); }
    HelpBytes Strings() { return m_text.Take(); }

private:
    std::string m_strPending;
    CHelpByteWriter m_commands;
    CHelpByteWriter m_text;
};

void PutLinkHeader(CHelpByteWriter& stream, std::size_t nData1, std::size_t nData2, unsigned int nType)
{
    stream.PutInt32(static_cast<int32_t>(kTopicLinkHeaderSize + nData1 + nData2));
    stream.PutInt32(static_cast<int32_t>(nData2));
    stream.PutInt32(-1);  // previous, linked below
    stream.PutInt32(-1);  // next, linked below
    stream.PutInt32(static_cast<int32_t>(kTopicLinkHeaderSize + nData1));
    stream.PutByte(nType);
}

uint32_t PutParagraph(CHelpByteWriter& stream, const HelpParagraph& paragraph)
{
    CParagraphWriter writer;
    HelpFont current = paragraph.m_vecRuns.empty() ? HelpFont::Body : paragraph.m_vecRuns.front().m_font;
    writer.Command({kCommandFont}, static_cast<int>(current), 2);
    if (paragraph.m_kind == HelpParagraphKind::Bullet)
    {
        writer.Text("\x95 ");
    }
    for (const HelpRun& run : paragraph.m_vecRuns)
    {
        if (run.m_font != current)
        {
            current = run.m_font;
            writer.Command({kCommandFont}, static_cast<int>(current), 2);
        }
        if (!run.m_strJump.empty())
        {
            writer.Command({kCommandJump}, HashContextId(run.m_strJump), 4);
            writer.Text(run.m_strText);
            writer.Command({kCommandEndJump});
        }
        else
        {
            writer.Text(run.m_strText);
        }
    }
    writer.Command({kCommandEndParagraph});
    writer.Command({kCommandEnd});
    const HelpBytes commands = writer.Commands();
    const HelpBytes strings = writer.Strings();

    // Space in half points; a bullet is indented by the width of a few characters.
    unsigned int nBits = kParagraphSpaceAbove;
    int nSpaceAbove = 6;
    int nSpaceBelow = 0;
    switch (paragraph.m_kind)
    {
        case HelpParagraphKind::Title:
            nSpaceAbove = 0;
            nSpaceBelow = 6;
            nBits |= kParagraphSpaceBelow;
            break;
        case HelpParagraphKind::Subheading:
            nSpaceAbove = 12;
            break;
        case HelpParagraphKind::Bullet:
            nSpaceAbove = 3;
            nBits |= kParagraphLeftIndent;
            break;
        case HelpParagraphKind::Text:
            break;
    }
    CHelpByteWriter data1;
    PutCompressedLong(data1, static_cast<int32_t>(strings.size()));
    PutCompressedUShort(data1, static_cast<unsigned int>(strings.size()));
    data1.PutByte(0);
    data1.PutByte(0x80);
    data1.PutUInt16(0);
    data1.PutUInt16(nBits);
    PutCompressedShort(data1, nSpaceAbove);
    if (nBits & kParagraphSpaceBelow)
    {
        PutCompressedShort(data1, nSpaceBelow);
    }
    if (nBits & kParagraphLeftIndent)
    {
        PutCompressedShort(data1, 12);
    }
    data1.PutBytes(commands);

    PutLinkHeader(stream, data1.Size(), strings.size(), kLinkText);
    stream.PutBytes(data1.Bytes());
    stream.PutBytes(strings);
    return static_cast<uint32_t>(strings.size());
}
}  // namespace

HelpBytes EncodeTopicFile(const HelpProject& project, std::vector<int32_t>& vecTopicOffsetsOut)
{
    CHelpByteWriter stream;
    std::vector<LinkPlace> vecLinks;
    std::vector<std::size_t> vecTopicLinks;  // index into vecLinks of each topic's header

    for (std::size_t nTopic = 0; nTopic < project.m_vecTopics.size(); ++nTopic)
    {
        const HelpTopic& topic = project.m_vecTopics[nTopic];
        vecTopicLinks.push_back(vecLinks.size());
        vecLinks.push_back(LinkPlace{stream.Size(), kLinkTopicHeader, 0});
        PutLinkHeader(stream, kTopicHeaderSize, topic.m_strTitle.size() + 1, kLinkTopicHeader);
        stream.PutInt32(0);   // size of the topic's links, patched below
        stream.PutInt32(-1);  // no browse sequence
        stream.PutInt32(-1);
        stream.PutInt32(static_cast<int32_t>(nTopic));
        stream.PutInt32(-1);  // no non-scrolling region
        stream.PutInt32(-1);  // scrolling region, patched below
        stream.PutInt32(-1);  // next topic header, patched below
        stream.PutStringZ(topic.m_strTitle);

        HelpParagraph title;
        title.m_kind = HelpParagraphKind::Title;
        title.m_vecRuns.push_back(HelpRun{topic.m_strTitle, HelpFont::Title, std::string()});
        std::vector<const HelpParagraph*> vecParagraphs{&title};
        for (const HelpParagraph& paragraph : topic.m_vecParagraphs)
        {
            vecParagraphs.push_back(&paragraph);
        }
        for (const HelpParagraph* pParagraph : vecParagraphs)
        {
            const std::size_t nAt = stream.Size();
            const uint32_t nCharacters = PutParagraph(stream, *pParagraph);
            vecLinks.push_back(LinkPlace{nAt, kLinkText, nCharacters});
        }
    }

    // Link the links both ways, and the topic headers to their text and to each other.
    for (std::size_t i = 0; i < vecLinks.size(); ++i)
    {
        const std::size_t nAt = vecLinks[i].m_nAt;
        stream.PatchInt32(nAt + 8, i == 0 ? -1 : TopicPosOf(vecLinks[i - 1].m_nAt));
        stream.PatchInt32(nAt + 12, i + 1 == vecLinks.size() ? -1 : TopicPosOf(vecLinks[i + 1].m_nAt));
    }
    for (std::size_t nTopic = 0; nTopic < vecTopicLinks.size(); ++nTopic)
    {
        const std::size_t nLink = vecTopicLinks[nTopic];
        const std::size_t nAt = vecLinks[nLink].m_nAt;
        const bool bLast = nTopic + 1 == vecTopicLinks.size();
        const std::size_t nEnd = bLast ? stream.Size() : vecLinks[vecTopicLinks[nTopic + 1]].m_nAt;
        const std::size_t nData1 = nAt + kTopicLinkHeaderSize;
        stream.PatchInt32(nData1, static_cast<int32_t>(nEnd - nAt));
        stream.PatchInt32(nData1 + 20, TopicPosOf(vecLinks[nLink + 1].m_nAt));
        stream.PatchInt32(nData1 + 24, bLast ? -1 : TopicPosOf(vecLinks[vecTopicLinks[nTopic + 1]].m_nAt));
    }

    // Topic offsets: the block of the header's link and the characters before it in that block.
    vecTopicOffsetsOut.clear();
    {
        std::size_t nBlock = 0;
        uint32_t nCharacters = 0;
        for (const LinkPlace& link : vecLinks)
        {
            const std::size_t nLinkBlock = link.m_nAt / kTopicBlockData;
            if (nLinkBlock != nBlock)
            {
                nBlock = nLinkBlock;
                nCharacters = 0;
            }
            if (link.m_nType == kLinkTopicHeader)
            {
                vecTopicOffsetsOut.push_back(static_cast<int32_t>(nBlock * 0x8000 + nCharacters));
            }
            nCharacters += link.m_nCharacters;
        }
    }

    // Cut the stream into blocks, each behind its header.
    const HelpBytes& bytes = stream.Bytes();
    const std::size_t nBlocks = bytes.empty() ? 1 : (bytes.size() + kTopicBlockData - 1) / kTopicBlockData;
    CHelpByteWriter file;
    for (std::size_t nBlock = 0; nBlock < nBlocks; ++nBlock)
    {
        const std::size_t nStart = nBlock * kTopicBlockData;
        int32_t nLastBefore = -1;
        int32_t nFirstIn = -1;
        int32_t nLastHeader = -1;
        for (const LinkPlace& link : vecLinks)
        {
            if (link.m_nAt < nStart)
            {
                nLastBefore = TopicPosOf(link.m_nAt);
                if (link.m_nType == kLinkTopicHeader)
                {
                    nLastHeader = TopicPosOf(link.m_nAt);
                }
            }
            else if (link.m_nAt < nStart + kTopicBlockData && nFirstIn == -1)
            {
                nFirstIn = TopicPosOf(link.m_nAt);
                if (link.m_nType == kLinkTopicHeader)
                {
                    nLastHeader = nFirstIn;
                }
            }
        }
        file.PutInt32(nLastBefore);
        file.PutInt32(nFirstIn);
        file.PutInt32(nLastHeader);
        const std::size_t nEnd = std::min(bytes.size(), nStart + kTopicBlockData);
        file.PutBytes(bytes.data() + nStart, nEnd - nStart);
    }
    return file.Take();
}

// ---- reading

namespace
{
bool DecodeParagraph(CHelpByteReader& data1, CHelpByteReader& data2, DecodedTopic& topic)
{
    GetCompressedLong(data1);
    GetCompressedUShort(data1);
    data1.Skip(4);
    const unsigned int nBits = data1.GetUInt16();
    if (nBits & 0x0001)
    {
        GetCompressedLong(data1);
    }
    for (unsigned int nBit : {0x0002u, 0x0004u, 0x0008u, 0x0010u, 0x0020u, 0x0040u})
    {
        if (nBits & nBit)
        {
            GetCompressedShort(data1);
        }
    }
    if (nBits & 0x0100)
    {
        data1.Skip(3);
    }
    if (nBits & 0x0200)
    {
        const int nTabs = GetCompressedShort(data1);
        for (int i = 0; i < nTabs && data1.Ok(); ++i)
        {
            if (GetCompressedUShort(data1) & 0x4000)
            {
                GetCompressedUShort(data1);
            }
        }
    }
    // Strings and commands alternate until the end command; the text ends each
    // paragraph with a line break.
    while (data1.Ok())
    {
        topic.m_strText += data2.GetStringZ();
        const unsigned int nCommand = data1.GetByte();
        if (!data1.Ok() || !data2.Ok())
        {
            return false;
        }
        switch (nCommand)
        {
            case kCommandEnd:
                return true;
            case kCommandFont:
                data1.Skip(2);
                break;
            case 0x81:
            case kCommandEndParagraph:
                topic.m_strText += '\n';
                break;
            case 0x83:
                topic.m_strText += '\t';
                break;
            case kCommandEndJump:
                topic.m_strText += "]";
                break;
            case 0xE2:
            case kCommandJump:
            case 0xE6:
            case 0xE7:
            {
                const int32_t nHash = data1.GetInt32();
                char szHash[16];
                std::snprintf(szHash, sizeof(szHash), "%08X", static_cast<uint32_t>(nHash));
                topic.m_vecJumps.push_back(nHash);
                topic.m_strText += std::string("[#") + szHash + ":";
                break;
            }
            default:
                return false;  // a command this reader does not know: its size is unknown
        }
    }
    return false;
}
}  // namespace

bool DecodeTopicFile(HelpSpan file, std::vector<DecodedTopic>& vecTopicsOut, std::string& strError)
{
    vecTopicsOut.clear();
    // The link stream: the blocks without their headers.
    HelpBytes stream;
    for (std::size_t nAt = 0; nAt < file.m_nSize; nAt += kTopicBlockSize)
    {
        const std::size_t nBlock = std::min(kTopicBlockSize, file.m_nSize - nAt);
        if (nBlock < kTopicBlockHeaderSize)
        {
            strError = "|TOPIC: a block shorter than its header";
            return false;
        }
        stream.insert(stream.end(), file.m_pData + nAt + kTopicBlockHeaderSize, file.m_pData + nAt + nBlock);
    }

    std::size_t nBlock = 0;
    uint32_t nCharacters = 0;
    int64_t nPos = static_cast<int64_t>(kTopicBlockHeaderSize);
    int64_t nPrevious = -1;
    while (nPos != -1 && !stream.empty())
    {
        // Every link lies behind the one before: no cycles, and at most one walk of the stream.
        if (nPos <= nPrevious || nPos < static_cast<int64_t>(kTopicBlockHeaderSize) ||
            static_cast<uint64_t>(nPos) - kTopicBlockHeaderSize + kTopicLinkHeaderSize > stream.size())
        {
            strError = "|TOPIC: a link outside the topic stream or before the one that names it";
            return false;
        }
        const std::size_t nAt = static_cast<std::size_t>(nPos) - kTopicBlockHeaderSize;
        CHelpByteReader header(HelpSpan{stream.data() + nAt, stream.size() - nAt});
        const int32_t nLinkSize = header.GetInt32();
        const int32_t nData2Size = header.GetInt32();
        header.GetInt32();
        const int32_t nNext = header.GetInt32();
        const int32_t nData1End = header.GetInt32();
        const unsigned int nType = header.GetByte();
        if (!header.Ok() || nData1End < static_cast<int32_t>(kTopicLinkHeaderSize) || nLinkSize < nData1End ||
            static_cast<std::size_t>(nLinkSize) > stream.size() - nAt || nData2Size != nLinkSize - nData1End)
        {
            strError = "|TOPIC: a link whose sizes do not fit";
            return false;
        }
        CHelpByteReader data1(HelpSpan{stream.data() + nAt + kTopicLinkHeaderSize,
                                       static_cast<std::size_t>(nData1End) - kTopicLinkHeaderSize});
        CHelpByteReader data2(
            HelpSpan{stream.data() + nAt + nData1End, static_cast<std::size_t>(nLinkSize - nData1End)});

        const std::size_t nLinkBlock = nAt / kTopicBlockData;
        if (nLinkBlock != nBlock)
        {
            nBlock = nLinkBlock;
            nCharacters = 0;
        }
        if (nType == kLinkTopicHeader)
        {
            DecodedTopic topic;
            topic.m_nOffset = static_cast<int32_t>(nBlock * 0x8000 + nCharacters);
            topic.m_strTitle = data2.GetStringZ();
            if (!data2.Ok() || data1.Remaining() < kTopicHeaderSize)
            {
                strError = "|TOPIC: a damaged topic header";
                return false;
            }
            vecTopicsOut.push_back(std::move(topic));
        }
        else if (nType == kLinkText)
        {
            CHelpByteReader lengths(HelpSpan{stream.data() + nAt + kTopicLinkHeaderSize,
                                             static_cast<std::size_t>(nData1End) - kTopicLinkHeaderSize});
            GetCompressedLong(lengths);
            nCharacters += GetCompressedUShort(lengths);
            if (vecTopicsOut.empty() || !DecodeParagraph(data1, data2, vecTopicsOut.back()))
            {
                strError = "|TOPIC: a damaged paragraph";
                return false;
            }
        }
        nPrevious = nPos;
        nPos = nNext;
    }
    return true;
}
