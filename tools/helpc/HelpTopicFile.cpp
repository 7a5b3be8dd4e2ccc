// The "|TOPIC" internal file: the link stream of topic headers and paragraphs, its blocks, and reading it back.
#include "tools/helpc/HelpTopicFile.h"

#include "base/ByteOrder.h"
#include "base/ByteReader.h"
#include "base/ByteWriter.h"

#include "tools/helpc/HelpContextFiles.h"

#include <algorithm>
#include <cstdio>

// ---- writing

namespace
{
// One link, built whole before it gets its place; the fields that name other
// links are patched once every link has one.
struct LinkPlace
{
    // The complete link: header, LinkData1 and LinkData2. Its size is final once built. Later
    // patches overwrite four bytes in place, so they cannot move any link from its block.
    ByteVector m_bytes;
    unsigned int m_nType;    // kLinkTopicHeader or kLinkText
    uint32_t m_nCharacters;  // a text link's length in characters
    // Block number and offset in that block's expanded links, set by the placing loop of
    // EncodeTopicFile. TopicPosOf gives a wrong position before that.
    std::size_t m_nBlock = 0;
    std::size_t m_nOffset = 0;
};

// Turns a place into the TOPICPOS other links store. Block 2 and offset 100 give 12 + 2 * 16384 +
// 100 = 32880. The step between blocks is the fixed expanded size, not the number of bytes a block
// really carries.
int32_t TopicPosOf(const LinkPlace& link)
{
    return static_cast<int32_t>(kTopicBlockHeaderSize + link.m_nBlock * kTopicDecompressSize +
                                link.m_nOffset);
}

// One paragraph's LinkData1 and LinkData2: the strings and commands alternate,
// a string (perhaps empty) before each command.
class CParagraphWriter
{
public:
    // Collects only: calls in a row join into one string, and nothing reaches the output until the
    // next Command. Text with no command after it would be lost, so a paragraph has to close with
    // one.
    void Text(const std::string& str) { m_strPending += str; }
    // Writes the pending string first, even an empty one, then the command and its argument of 2,
    // 4 or no bytes. This keeps one string for each command, which is what DecodeParagraph counts
    // on when it reads them in pairs.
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
    ByteVector Commands() { return m_commands.Take(); }
    ByteVector Strings() { return m_text.Take(); }

private:
    std::string m_strPending;
    CByteWriter m_commands;
    CByteWriter m_text;
};

// Writes the 21 bytes in front of every link. With 30 bytes of LinkData1 and 10 of LinkData2 the
// sizes are 61 for the link, 10 for LinkData2 and 51 for the end of LinkData1. The two links to
// neighbours stand at bytes 8 and 12, where EncodeTopicFile patches them.
void PutLinkHeader(CByteWriter& link, std::size_t nData1, std::size_t nData2, unsigned int nType)
{
    link.PutInt32(static_cast<int32_t>(kTopicLinkHeaderSize + nData1 + nData2));
    link.PutInt32(static_cast<int32_t>(nData2));
    link.PutInt32(-1);  // previous, linked below
    link.PutInt32(-1);  // next, linked below
    link.PutInt32(static_cast<int32_t>(kTopicLinkHeaderSize + nData1));
    link.PutByte(nType);
}

// Builds a text link in two steps: the runs become strings and commands, then LinkData1 is put
// together from the sizes, the paragraph bits and those commands. One Body run "Hi" gives the
// strings "", "Hi" and "", 5 bytes with their NULs, and 5 bytes of commands: font 3, end of
// paragraph 1, end 1.
LinkPlace ParagraphLink(const HelpParagraph& paragraph)
{
    CParagraphWriter writer;
    // The opening font is that of the first run, so the loop below writes a font command only
    // where the font changes. A paragraph without runs gets Body.
    HelpFont current = paragraph.m_vecRuns.empty() ? HelpFont::Body : paragraph.m_vecRuns.front().m_font;
    writer.Command({kCommandFont}, static_cast<int>(current), 2);
    if (paragraph.m_kind == HelpParagraphKind::Bullet)
    {
        // The bullet character in Windows-1252. It stays pending and joins the first run's text,
        // or becomes a string of its own if that run is a jump.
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
            // The jump command flushes the text before it, so that text stays outside the hot
            // spot. The jump's own text then goes out with the end command. A font change was
            // written earlier and lies outside the pair.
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
    // The end command also needs its string, here an empty one. DecodeParagraph returns success
    // only on this command.
    writer.Command({kCommandEnd});
    const ByteVector commands = writer.Commands();
    const ByteVector strings = writer.Strings();

    // Space in half points; a bullet and a "> " line are indented by the width of a
    // few characters.
    unsigned int nBits = kParagraphSpaceAbove;
    // The values for plain text. Space above is announced for every kind, so its value is written
    // even when it is 0.
    int nSpaceAbove = 12;
    int nSpaceBelow = 0;
    switch (paragraph.m_kind)
    {
        case HelpParagraphKind::Title:
            nSpaceAbove = 0;
            nSpaceBelow = 8;
            nBits |= kParagraphSpaceBelow;
            break;
        case HelpParagraphKind::Subheading:
            nSpaceAbove = 20;
            break;
        // The bits become 0x0002 | 0x0010 = 0x0012, followed by the two values 4 and 24.
        case HelpParagraphKind::Bullet:
            nSpaceAbove = 4;
            nBits |= kParagraphLeftIndent;
            break;
        case HelpParagraphKind::Code:
            nSpaceAbove = 0;
            nBits |= kParagraphLeftIndent;
            break;
        case HelpParagraphKind::Text:
            break;
    }
    CByteWriter data1;
    // Both lengths count the NULs as characters. The second one has to equal m_nCharacters below:
    // DecodeTopicFile adds it up to find topic offsets, while EncodeTopicFile adds up
    // m_nCharacters.
    PutCompressedLong(data1, static_cast<int32_t>(strings.size()));
    PutCompressedUShort(data1, static_cast<unsigned int>(strings.size()));
    data1.PutByte(0);
    data1.PutByte(kParagraphOpening);
    data1.PutUInt16(0);
    data1.PutUInt16(nBits);
    // From here the values follow the order of their bits: above, below, left indent. A reader has
    // only the bits to tell which value is which, so a new value has to go in at its bit's place.
    PutCompressedShort(data1, nSpaceAbove);
    if (nBits & kParagraphSpaceBelow)
    {
        PutCompressedShort(data1, nSpaceBelow);
    }
    if (nBits & kParagraphLeftIndent)
    {
        PutCompressedShort(data1, 24);
    }
    data1.PutBytes(commands);

    CByteWriter link;
    PutLinkHeader(link, data1.Size(), strings.size(), kLinkText);
    link.PutBytes(data1.Bytes());
    link.PutBytes(strings);
    return LinkPlace{link.Take(), kLinkText, static_cast<uint32_t>(strings.size())};
}

// Builds the link that opens a topic. The title "Intro" gives 21 + 28 + 6 = 55 bytes, the NUL
// included. Its character count is 0, because only text links move a topic offset.
LinkPlace TopicHeaderLink(const HelpTopic& topic, std::size_t nTopic)
{
    CByteWriter link;
    PutLinkHeader(link, kTopicHeaderSize, topic.m_strTitle.size() + 1, kLinkTopicHeader);
    link.PutInt32(0);   // size of the topic's links, patched below
    link.PutInt32(-1);  // no browse sequence
    link.PutInt32(-1);
    // The topic's index in the project, counted from 0.
    link.PutInt32(static_cast<int32_t>(nTopic));
    link.PutInt32(-1);  // no non-scrolling region
    link.PutInt32(-1);  // scrolling region, patched below
    link.PutInt32(-1);  // next topic header, patched below
    link.PutStringZ(topic.m_strTitle);
    return LinkPlace{link.Take(), kLinkTopicHeader, 0};
}
}  // namespace

// Works in passes that depend on each other: build all links, place them in blocks, patch the
// positions, work out the topic offsets, write the blocks. Positions are known only after placing,
// and the blocks copy the patched bytes. The one failure comes before either output is touched.
bool EncodeTopicFile(const HelpProject& project, ByteVector& fileOut,
                     std::vector<int32_t>& vecTopicOffsetsOut, std::string& strError)
{
    std::vector<LinkPlace> vecLinks;
    std::vector<std::size_t> vecTopicLinks;  // index into vecLinks of each topic's header
    for (std::size_t nTopic = 0; nTopic < project.m_vecTopics.size(); ++nTopic)
    {
        const HelpTopic& topic = project.m_vecTopics[nTopic];
        // Taken before the push, so it is the index of the header itself.
        vecTopicLinks.push_back(vecLinks.size());
        vecLinks.push_back(TopicHeaderLink(topic, nTopic));
        // The title goes out a second time as a visible paragraph. It also means that each header
        // has a text link behind it, which the scrolling region below points to.
        HelpParagraph title;
        title.m_kind = HelpParagraphKind::Title;
        title.m_vecRuns.push_back(HelpRun{topic.m_strTitle, HelpFont::Title, std::string()});
        vecLinks.push_back(ParagraphLink(title));
        for (const HelpParagraph& paragraph : topic.m_vecParagraphs)
        {
            vecLinks.push_back(ParagraphLink(paragraph));
        }
    }

    // Places: each link in the block where it fits whole.
    std::size_t nBlock = 0;
    std::size_t nUsed = 0;
    for (LinkPlace& link : vecLinks)
    {
        // Links are not split, so one larger than a whole block has no place anywhere.
        if (link.m_bytes.size() > kTopicBlockPayload)
        {
            strError = "a paragraph of " + std::to_string(link.m_bytes.size()) +
                       " bytes is longer than a topic block holds (" + std::to_string(kTopicBlockPayload) +
                       ")";
            return false;
        }
        // With 3600 bytes used, a link of 100 would reach 3700, over 3624, and so opens the next
        // block at offset 0. The check above makes sure it fits there, and thus no block stays
        // empty when there are links.
        if (nUsed + link.m_bytes.size() > kTopicBlockPayload)
        {
            ++nBlock;
            nUsed = 0;
        }
        link.m_nBlock = nBlock;
        link.m_nOffset = nUsed;
        nUsed += link.m_bytes.size();
    }
    // A project without topics still gets one block, with -1 in all three header fields.
    const std::size_t nBlocks = vecLinks.empty() ? 1 : nBlock + 1;

    // Link the links both ways, and the topic headers to their text and to each other.
    for (std::size_t i = 0; i < vecLinks.size(); ++i)
    {
        PatchInt32Le(vecLinks[i].m_bytes, 8, i == 0 ? -1 : TopicPosOf(vecLinks[i - 1]));
        PatchInt32Le(vecLinks[i].m_bytes, 12, i + 1 == vecLinks.size() ? -1 : TopicPosOf(vecLinks[i + 1]));
    }
    for (std::size_t nTopic = 0; nTopic < vecTopicLinks.size(); ++nTopic)
    {
        const std::size_t nFirst = vecTopicLinks[nTopic];
        const bool bLast = nTopic + 1 == vecTopicLinks.size();
        // One past the topic's last link, which for all but the last topic is the index of the
        // next topic's header.
        const std::size_t nEnd = bLast ? vecLinks.size() : vecTopicLinks[nTopic + 1];
        std::size_t nSize = 0;
        for (std::size_t i = nFirst; i < nEnd; ++i)
        {
            // The sum starts at the header link, so the topic's size includes it.
            nSize += vecLinks[i].m_bytes.size();
        }
        ByteVector& header = vecLinks[nFirst].m_bytes;
        PatchInt32Le(header, kTopicLinkHeaderSize, static_cast<int32_t>(nSize));
        // Bytes 20 and 24 of LinkData1 are the sixth and seventh of its int32 fields: the
        // scrolling region and the next topic header.
        PatchInt32Le(header, kTopicLinkHeaderSize + 20, TopicPosOf(vecLinks[nFirst + 1]));
        PatchInt32Le(header, kTopicLinkHeaderSize + 24, bLast ? -1 : TopicPosOf(vecLinks[nEnd]));
    }

    // Topic offsets: the block of the header's link and the characters before it in that block.
    vecTopicOffsetsOut.clear();
    {
        std::size_t nCountBlock = 0;
        uint32_t nCharacters = 0;
        for (const LinkPlace& link : vecLinks)
        {
            // The count starts again in each block. A header behind text links of 5 and 12
            // characters in block 0 gets offset 17. One that opens block 1 gets 0x8000.
            if (link.m_nBlock != nCountBlock)
            {
                nCountBlock = link.m_nBlock;
                nCharacters = 0;
            }
            if (link.m_nType == kLinkTopicHeader)
            {
                vecTopicOffsetsOut.push_back(static_cast<int32_t>(nCountBlock * 0x8000 + nCharacters));
            }
            nCharacters += link.m_nCharacters;
        }
    }

    // The blocks: header, the block's links compressed, zeros to the block's size.
    CByteWriter file;
    for (std::size_t nThis = 0; nThis < nBlocks; ++nThis)
    {
        // Found by walking all links for each block. As the links are in block order, the last one
        // seen from an earlier block is the one directly before this block.
        int32_t nLastBefore = -1;
        int32_t nFirstIn = -1;
        int32_t nLastHeader = -1;
        ByteVector payload;
        for (const LinkPlace& link : vecLinks)
        {
            if (link.m_nBlock < nThis)
            {
                nLastBefore = TopicPosOf(link);
                if (link.m_nType == kLinkTopicHeader)
                {
                    nLastHeader = nLastBefore;
                }
            }
            else if (link.m_nBlock == nThis)
            {
                if (nFirstIn == -1)
                {
                    nFirstIn = TopicPosOf(link);
                    if (link.m_nType == kLinkTopicHeader)
                    {
                        // A header that opens the block counts as its last topic header. Headers
                        // further on in the block do not change the field.
                        nLastHeader = nFirstIn;
                    }
                }
                payload.insert(payload.end(), link.m_bytes.begin(), link.m_bytes.end());
            }
        }
        const std::size_t nBlockStart = file.Size();
        file.PutInt32(nLastBefore);
        file.PutInt32(nFirstIn);
        file.PutInt32(nLastHeader);
        // A full payload of 3624 bytes is 453 groups of nine, 4077 bytes. With the header that
        // makes 4089, so the zeros to add below never come to a negative number.
        file.PutBytes(CompressLiterals(payload.data(), payload.size()));
        if (nThis + 1 < nBlocks)
        {
            // Each block but the last is filled up, because DecodeTopicFile finds the blocks by
            // stepping 4096 bytes.
            file.PutZeros(nBlockStart + kTopicBlockSize - file.Size());
        }
    }
    fileOut = file.Take();
    return true;
}

// ---- reading

namespace
{
// Appends one paragraph's text and jumps to the topic, reading LinkData1 and LinkData2 side by
// side. It succeeds only on reaching the end command. After a failure the topic keeps what was
// read so far.
bool DecodeParagraph(CByteReader& data1, CByteReader& data2, DecodedTopic& topic)
{
    // The lengths and the paragraph values are read only to get past them. Their size varies, so
    // the commands cannot be found without decoding each one.
    GetCompressedLong(data1);
    GetCompressedUShort(data1);
    data1.Skip(4);
    const unsigned int nBits = data1.GetUInt16();
    if (nBits & kParagraphUnknownLong)
    {
        GetCompressedLong(data1);
    }
    for (unsigned int nBit : {kParagraphSpaceAbove, kParagraphSpaceBelow, kParagraphLineSpacing,
                              kParagraphLeftIndent, kParagraphRightIndent, kParagraphFirstLineIndent})
    {
        if (nBits & nBit)
        {
            GetCompressedShort(data1);
        }
    }
    if (nBits & kParagraphBorder)
    {
        data1.Skip(kParagraphBorderSize);
    }
    if (nBits & kParagraphTabs)
    {
        const int nTabs = GetCompressedShort(data1);
        // A damaged count cannot keep the loop running, since it stops when the data runs out. A
        // negative count reads nothing.
        for (int i = 0; i < nTabs && data1.Ok(); ++i)
        {
            if (GetCompressedUShort(data1) & kTabStopTyped)
            {
                GetCompressedUShort(data1);
            }
        }
    }
    // Strings and commands alternate until the end command; the text ends each
    // paragraph with a line break.
    while (data1.Ok())
    {
        // The string comes before its command, as CParagraphWriter wrote it. Both readers are
        // checked afterwards, before the command is used.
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
            case kCommandLineBreak:
            case kCommandEndParagraph:
                topic.m_strText += '\n';
                break;
            case kCommandTab:
                topic.m_strText += '\t';
                break;
            case kCommandEndJump:
                topic.m_strText += "]";
                break;
            case kCommandPopup:
            case kCommandJump:
            case kCommandPopupPlain:
            case kCommandJumpPlain:
            {
                // All four commands carry the hash in the same form. A hash of 42 opens the text
                // with "[#0000002A:", and the end of the jump closes it with "]".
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
    // Reached when an argument runs past the end of LinkData1.
    return false;
}
}  // namespace

// Expands all blocks into one stream, then follows the next links from position 12, the first link
// of block 0. The block headers are not consulted. After a failure the output may hold the topics
// decoded up to then.
bool DecodeTopicFile(ByteSpan file, std::vector<DecodedTopic>& vecTopicsOut, std::string& strError)
{
    vecTopicsOut.clear();
    // The expanded links of every block, one after the other, and where each block starts.
    ByteVector stream;
    // Needed because positions step by 16384 a block while the stream is packed. If block 0
    // expands to 3630 bytes, block 1 begins at 3630 in the stream, but its positions begin at
    // 16396.
    std::vector<std::size_t> vecStarts;
    for (std::size_t nAt = 0; nAt < file.m_nSize; nAt += kTopicBlockSize)
    {
        const std::size_t nBlock = std::min(kTopicBlockSize, file.m_nSize - nAt);
        ByteVector expanded;
        // The size test comes first: for a shorter block the subtraction in the next condition
        // would wrap around.
        if (nBlock < kTopicBlockHeaderSize ||
            !DecompressLz77(
                ByteSpan{file.m_pData + nAt + kTopicBlockHeaderSize, nBlock - kTopicBlockHeaderSize},
                kTopicDecompressSize, expanded))
        {
            strError = "|TOPIC: a block that does not expand";
            return false;
        }
        vecStarts.push_back(stream.size());
        stream.insert(stream.end(), expanded.begin(), expanded.end());
    }
    // The end of the stream closes the list, so that each block's length is the difference of two
    // neighbours.
    vecStarts.push_back(stream.size());

    std::size_t nBlock = 0;
    uint32_t nCharacters = 0;
    // 64 bits wide, so that taking 12 from any int32 read from the file cannot overflow.
    int64_t nPos = static_cast<int64_t>(kTopicBlockHeaderSize);
    int64_t nPrevious = -1;
    while (nPos != -1 && !stream.empty())
    {
        // Every link lies behind the one before: no cycles, and at most one walk of the stream.
        const int64_t nRelative = nPos - static_cast<int64_t>(kTopicBlockHeaderSize);
        // Position 16400 gives 16388 behind the header, so block 1 and offset 4. A negative value
        // is set to 0 only to keep the conversion harmless; the test below rejects it.
        const std::size_t nLinkBlock =
            nRelative < 0 ? 0 : static_cast<std::size_t>(nRelative) / kTopicDecompressSize;
        const std::size_t nOffset =
            nRelative < 0 ? 0 : static_cast<std::size_t>(nRelative) % kTopicDecompressSize;
        // The block number is tested before it indexes vecStarts. The link's header is measured
        // against the whole stream, not its block, so a link that runs on into the next block can
        // be read too.
        if (nPos <= nPrevious || nRelative < 0 || nLinkBlock + 1 >= vecStarts.size() ||
            nOffset >= vecStarts[nLinkBlock + 1] - vecStarts[nLinkBlock] ||
            vecStarts[nLinkBlock] + nOffset + kTopicLinkHeaderSize > stream.size())
        {
            strError = "|TOPIC: a link outside the topic stream or before the one that names it";
            return false;
        }
        const std::size_t nAt = vecStarts[nLinkBlock] + nOffset;
        CByteReader header(ByteSpan{stream.data() + nAt, stream.size() - nAt});
        const int32_t nLinkSize = header.GetInt32();
        const int32_t nData2Size = header.GetInt32();
        header.GetInt32();
        const int32_t nNext = header.GetInt32();
        const int32_t nData1End = header.GetInt32();
        const unsigned int nType = header.GetByte();
        // LinkData1 has to end at or after byte 21 and the link no earlier than that, so both
        // sizes are positive before they are cast. The size of LinkData2 is stored as well and has
        // to equal the difference.
        if (!header.Ok() || nData1End < static_cast<int32_t>(kTopicLinkHeaderSize) || nLinkSize < nData1End ||
            static_cast<std::size_t>(nLinkSize) > stream.size() - nAt || nData2Size != nLinkSize - nData1End)
        {
            strError = "|TOPIC: a link whose sizes do not fit";
            return false;
        }
        CByteReader data1(ByteSpan{stream.data() + nAt + kTopicLinkHeaderSize,
                                   static_cast<std::size_t>(nData1End) - kTopicLinkHeaderSize});
        CByteReader data2(
            ByteSpan{stream.data() + nAt + nData1End, static_cast<std::size_t>(nLinkSize - nData1End)});

        // Counts characters per block just as EncodeTopicFile does, so a file it wrote gives back
        // the same topic offsets.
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
            // Of the header's LinkData1 only the length is checked; its fields are not read.
            if (!data2.Ok() || data1.Remaining() < kTopicHeaderSize)
            {
                strError = "|TOPIC: a damaged topic header";
                return false;
            }
            vecTopicsOut.push_back(std::move(topic));
        }
        else if (nType == kLinkText)
        {
            // A second reader over the same bytes takes the character count, which leaves data1 at
            // its start for DecodeParagraph.
            CByteReader lengths(ByteSpan{stream.data() + nAt + kTopicLinkHeaderSize,
                                         static_cast<std::size_t>(nData1End) - kTopicLinkHeaderSize});
            GetCompressedLong(lengths);
            nCharacters += GetCompressedUShort(lengths);
            // Text belongs to the latest header, so a paragraph before the first one is an error.
            if (vecTopicsOut.empty() || !DecodeParagraph(data1, data2, vecTopicsOut.back()))
            {
                strError = "|TOPIC: a damaged paragraph";
                return false;
            }
        }
        // A link of another type comes straight here and adds neither a topic nor characters.
        nPrevious = nPos;
        nPos = nNext;
    }
    return true;
}
