// The help source: a plain text file of topics, read into the help project that the compiler writes out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The source is UTF-8 text, one directive or line of text a line:
//
//   # a comment                       (lines that begin with '#')
//   @title Names Glossary Help        the help file's title (before the first topic)
//   @copyright text                   the notice of the help viewer's About box
//   = contents: Names Glossary Help   a topic: its context id, a colon, its title
//   @map 21                           a context number for the topic (any number of them)
//   @keywords search; Enter key       index keywords, separated by semicolons
//   text lines                        a paragraph; lines join with a space, a blank line ends it
//   - text                            a bulleted paragraph
//   ## text                           a subheading
//   > text                            a line shown as it stands, in a fixed-width font
//
// Inside text (not in "> " lines): **bold**, [shown text](context-id) jumps to a topic, and a backslash
// takes the next character as it is (\*, \[, \\). The first topic is the contents
// topic. Text must be representable in code page 1252, the file's character set;
// context ids are made of letters, digits, '_' and '.'.

enum class HelpFont
{
    Body = 0,        // the text of a paragraph
    Title = 1,       // a topic's title at its top
    Subheading = 2,  // a "##" line
    Bold = 3,        // **bold** inside a paragraph
    Code = 4,        // a "> " line
};
constexpr int kHelpFontCount = 5;

// A stretch of text in one font, possibly a jump to another topic.
struct HelpRun
{
    std::string m_strText;  // code page 1252
    HelpFont m_font = HelpFont::Body;
    std::string m_strJump;  // context id of the target topic; empty: no jump
};

enum class HelpParagraphKind
{
    Text,
    Bullet,
    Subheading,
    Code,
    Title,
};

struct HelpParagraph
{
    HelpParagraphKind m_kind = HelpParagraphKind::Text;
    std::vector<HelpRun> m_vecRuns;
};

struct HelpTopic
{
    std::string m_strContext;                // the context id, unique in the file
    std::string m_strTitle;                  // code page 1252
    std::vector<int32_t> m_vecMapNumbers;    // context numbers that open this topic
    std::vector<std::string> m_vecKeywords;  // code page 1252
    std::vector<HelpParagraph> m_vecParagraphs;
    int m_nLine = 0;  // where it starts in the source
};

struct HelpProject
{
    std::string m_strTitle;
    std::string m_strCopyright;
    std::vector<HelpTopic> m_vecTopics;  // the first one is the contents topic
};

// Reads the source text. On a mistake returns false with strError naming the line
// ("line 12: ..."); every jump target, context id and context number is checked
// here, so a project that parses compiles.
bool ParseHelpSource(const std::string& strText, HelpProject& projectOut, std::string& strError);

// True for a context id the help format accepts: 1 to 255 letters, digits, '_' and '.'.
bool IsValidContextId(const std::string& strId);
