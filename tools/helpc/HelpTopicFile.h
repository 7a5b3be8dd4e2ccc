// The "|TOPIC" internal file: every topic's header and text, in 4096-byte blocks.
#pragma once

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "tools/helpc/HelpCompression.h"
#include "tools/helpc/HelpSource.h"

#include <string>
#include <vector>

// Layout (integers little-endian), compressed in 4096-byte blocks as |SYSTEM's flags 4 say:
//   blocks of kTopicBlockSize bytes (the last one may be shorter), each a
//   TOPICBLOCKHEADER of 12 bytes (int32 last link that starts before this block,
//   int32 first link that starts in it, int32 last topic header before that link;
//   -1 for none) and the block's links, LZ77-compressed. A block's links expand to
//   at most kTopicDecompressSize bytes; this writer stores literals only (a zero
//   flag byte before every eight bytes), so a block carries kTopicBlockPayload bytes
//   of links, and it never lets a link run on into the next block. Zeros fill a
//   block to its size; they expand to zeros behind the last link.
//   A TOPICPOS names a link: 12 + block number * kTopicDecompressSize + its offset
//   in the block's expanded links.
//   Why compressed: for an uncompressed file the help viewers disagree about how a
//   TOPICPOS splits into block and offset (one reads them as plain offsets into
//   the whole stream), and so about topic offsets; with compressed blocks of a
//   fixed expanded size every reader splits them the same way.
//   TOPICLINK, 21 bytes: int32 link size (all three parts), int32 size of
//   LinkData2, int32 TOPICPOS of the previous link (-1), int32 TOPICPOS of the next
//   link (-1), int32 21 + size of LinkData1, uint8 type; then LinkData1 and LinkData2.
//   Type 2, a topic header: LinkData1 is int32 size of the topic's links, int32
//   previous and int32 next topic offset of a browse sequence (-1), int32 topic
//   number, int32 TOPICPOS of the non-scrolling region (-1), int32 TOPICPOS of the
//   scrolling region (its first text link), int32 TOPICPOS of the next topic header
//   (-1 after the last); LinkData2 is the title and a NUL.
//   Type 0x20, a paragraph of text: LinkData1 is a compressed long (text size), a
//   compressed unsigned short (its length in characters), uint8 0, uint8 0x80,
//   uint16 0, uint16 paragraph bits with the values they announce (compressed
//   shorts), then formatting commands; LinkData2 is NUL-terminated strings, one
//   shown before each command: 0x80 int16 font, 0x82 end of paragraph,
//   0xE3 int32 hash (a jump to the topic of that context id), 0x89 end of the
//   jump, 0xFF end.
//   A topic offset names a place for the help viewer: the block number of the link
//   that holds it times 0x8000, plus the characters of the text links that start
//   in that block before it.

constexpr std::size_t kTopicBlockSize = 4096;
constexpr std::size_t kTopicBlockHeaderSize = 12;
constexpr std::size_t kTopicDecompressSize = 0x4000;
// Literal groups of nine bytes (a flag byte and eight bytes) that fit behind the header.
constexpr std::size_t kTopicBlockPayload = (kTopicBlockSize - kTopicBlockHeaderSize) / 9 * 8;  // 3624
constexpr std::size_t kTopicLinkHeaderSize = 21;
constexpr std::size_t kTopicHeaderSize = 28;
constexpr unsigned int kLinkTopicHeader = 0x02;
constexpr unsigned int kLinkText = 0x20;
// The byte after the 0 that opens a paragraph's LinkData1.
constexpr unsigned int kParagraphOpening = 0x80;
// Formatting commands: the writer writes font, end of paragraph, jump, end of jump
// and end; the reader also takes the line break, the tab and the other jumps and
// pop-ups that help files hold (each an int32 hash, like the jump).
constexpr unsigned int kCommandFont = 0x80;
constexpr unsigned int kCommandLineBreak = 0x81;
constexpr unsigned int kCommandEndParagraph = 0x82;
constexpr unsigned int kCommandTab = 0x83;
constexpr unsigned int kCommandEndJump = 0x89;
constexpr unsigned int kCommandPopup = 0xE2;
constexpr unsigned int kCommandJump = 0xE3;
constexpr unsigned int kCommandPopupPlain = 0xE6;  // a pop-up without the hot spot's font
constexpr unsigned int kCommandJumpPlain = 0xE7;   // a jump without the hot spot's font
constexpr unsigned int kCommandEnd = 0xFF;
// Paragraph bits, each announcing the value that follows the bits (in this order).
constexpr unsigned int kParagraphUnknownLong = 0x0001;  // a compressed long
constexpr unsigned int kParagraphSpaceAbove = 0x0002;   // the compressed shorts ...
constexpr unsigned int kParagraphSpaceBelow = 0x0004;
constexpr unsigned int kParagraphLineSpacing = 0x0008;
constexpr unsigned int kParagraphLeftIndent = 0x0010;
constexpr unsigned int kParagraphRightIndent = 0x0020;
constexpr unsigned int kParagraphFirstLineIndent = 0x0040;
constexpr unsigned int kParagraphBorder = 0x0100;  // 3 bytes of border
constexpr unsigned int kParagraphTabs = 0x0200;    // a count of tab stops, then each
constexpr unsigned int kTabStopTyped = 0x4000;     // a tab stop followed by its type
constexpr std::size_t kParagraphBorderSize = 3;

// Writes the topics of a project. vecTopicOffsetsOut gets each topic's offset, in
// the project's order (the context files and keywords point there). False with
// strError when one paragraph is too long for a block (kTopicBlockPayload bytes).
bool EncodeTopicFile(const HelpProject& project, ByteVector& fileOut,
                     std::vector<int32_t>& vecTopicOffsetsOut, std::string& strError);

// A topic as a reader sees it.
struct DecodedTopic
{
    int32_t m_nOffset = 0;
    std::string m_strTitle;
    // The text, one paragraph a line; a jump appears as [text](#hash in hex).
    std::string m_strText;
    std::vector<int32_t> m_vecJumps;  // the hashes its jumps name
};

// Walks the links from the first one along their next links. Positions must grow
// from link to link and stay inside the stream, sizes must fit, and every
// formatting command must be whole; otherwise false with strError.
bool DecodeTopicFile(ByteSpan file, std::vector<DecodedTopic>& vecTopicsOut, std::string& strError);
