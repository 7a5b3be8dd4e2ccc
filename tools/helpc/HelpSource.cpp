// Reading the help source text into a help project, with every mistake reported by its line.
#include "tools/helpc/HelpSource.h"

#include "base/Cp1252.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace
{
// Turns UTF-8 help source into topics, paragraphs and runs, stopping at the first mistake.
// ParseHelpSource resets the project and gives the text to CSourceParser, which handles it line by
// line: directives change the project at once, while ordinary text is gathered until something
// ends the paragraph. EndParagraph then splits the gathered text into runs through Inline and adds
// it to the last topic, so a step that adds to the project must close the open paragraph first.
// Markup is read as UTF-8, and titles, keywords and run texts are converted when they are stored.
// Jump targets are checked once all topics are known.
std::string Trim(const std::string& str)
{
    const std::size_t nFirst = str.find_first_not_of(" \t");
    if (nFirst == std::string::npos)
    {
        return std::string();
    }
    const std::size_t nLast = str.find_last_not_of(" \t\r");
    return str.substr(nFirst, nLast - nFirst + 1);
}

bool StartsWith(const std::string& str, const char* pszPrefix)
{
    return str.compare(0, std::char_traits<char>::length(pszPrefix), pszPrefix) == 0;
}

// Holds references to the caller's project and error string, so both must outlive it. The bool
// methods return false once the error string is set, and callers pass that straight up. A parser
// serves one text, as the line count and the gathered state are not reset.
class CSourceParser
{
public:
    CSourceParser(HelpProject& project, std::string& strError) : m_project(project), m_strError(strError) {}

    bool Parse(const std::string& strText);

private:
    bool Line(const std::string& strRaw);
    bool Directive(const std::string& strLine);
    bool StartTopic(const std::string& strRest);
    bool AddText(HelpParagraphKind kind, const std::string& strText);
    bool EndParagraph();
    bool Inline(const std::string& strText, HelpFont baseFont, std::vector<HelpRun>& vecRuns);
    bool ToCp1252(const std::string& strUtf8, std::string& strOut);
    bool CheckJumps();
    bool Fail(const std::string& strWhat, int nLine = 0);

    HelpProject& m_project;
    std::string& m_strError;
    int m_nLine = 0;
    // The paragraph being gathered: its kind, its source text and its first line.
    bool m_bOpen = false;
    HelpParagraphKind m_kind = HelpParagraphKind::Text;
    std::string m_strPending;
    std::map<std::string, int> m_mapJumpLines;  // first line that jumps to each id
};

// Returns false in every case, so that a caller can report and leave in one statement. An nLine of
// 0 stands for the line being read.
bool CSourceParser::Fail(const std::string& strWhat, int nLine)
{
    m_strError = "line " + std::to_string(nLine != 0 ? nLine : m_nLine) + ": " + strWhat;
    return false;
}

// Every string that comes from free text passes through here on its way into the project, which
// keeps control characters out of all of them. Tabs are let through the first check and replaced
// only after the conversion.
bool CSourceParser::ToCp1252(const std::string& strUtf8, std::string& strOut)
{
    // The help file's strings end at a NUL and its text knows no control
    // characters: refuse them here (a tab becomes a space).
    for (char c : strUtf8)
    {
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
        {
            // Four hex digits and the NUL fit easily: byte 0x0B is reported as U+000B.
            char szCode[8];
            std::snprintf(szCode, sizeof szCode, "%04X",
                          static_cast<unsigned>(static_cast<unsigned char>(c)));
            return Fail(std::string("a control character (U+") + szCode + ") in the text");
        }
    }
    ConversionProblem problem{};
    if (!Utf8ToCp1252(strUtf8.data(), strUtf8.size(), strOut, &problem))
    {
        return Fail(problem.m_bInvalidUtf8 ? "text that is not UTF-8"
                                           : DescribeCodePoint(problem.m_nCodePoint) +
                                                 " is not in code page 1252, the help file's character set");
    }
    for (char& c : strOut)
    {
        c = c == '\t' ? ' ' : c;
    }
    return true;
}

bool CSourceParser::Parse(const std::string& strText)
{
    // A UTF-8 byte order mark before the first line, as editors write, is no text.
    std::size_t nAt = strText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // A newline at the very end of the text starts no further line, because the loop stops when
    // nAt reaches the size.
    while (nAt < strText.size())
    {
        std::size_t nEnd = strText.find('\n', nAt);
        if (nEnd == std::string::npos)
        {
            nEnd = strText.size();
        }
        ++m_nLine;
        if (!Line(strText.substr(nAt, nEnd - nAt)))
        {
            return false;
        }
        nAt = nEnd + 1;
    }
    // The last paragraph may have no blank line after it, so it is closed here; without this its
    // text would be lost.
    if (!EndParagraph())
    {
        return false;
    }
    // These two errors concern the whole text, so they are set directly and carry no line number.
    if (m_project.m_vecTopics.empty())
    {
        m_strError = "no topic (a topic starts with \"= id: title\")";
        return false;
    }
    if (m_project.m_strTitle.empty())
    {
        m_strError = "no @title before the first topic";
        return false;
    }
    return CheckJumps();
}

// The order of the tests matters: comments and directives are recognised before the check for a
// topic, since both may stand ahead of the first one, and text is refused there. That refusal also
// guarantees that an open paragraph has a topic to go to.
bool CSourceParser::Line(const std::string& strRaw)
{
    const std::string strLine = Trim(strRaw);
    if (strLine.empty())
    {
        return EndParagraph();
    }
    // A comment line leaves the open paragraph alone, so text before and after it is joined.
    if (strLine[0] == '#' && !StartsWith(strLine, "##"))
    {
        return true;
    }
    if (strLine[0] == '@' || strLine[0] == '=')
    {
        // The paragraph is closed before the directive runs. Otherwise "=" would add the new topic
        // first and the old topic's last paragraph would end up in it, and a directive after text
        // would not yet see that text.
        return EndParagraph() && Directive(strLine);
    }
    if (m_project.m_vecTopics.empty())
    {
        return Fail("text before the first topic");
    }
    if (StartsWith(strLine, "## "))
    {
        // A subheading is a single line, so it is opened and closed at once and the next line
        // starts a new paragraph.
        return EndParagraph() && AddText(HelpParagraphKind::Subheading, Trim(strLine.substr(3))) &&
               EndParagraph();
    }
    if (StartsWith(strLine, ">"))
    {
        // Taken as it stands, one paragraph a line: no markup, no joining.
        HelpParagraph paragraph;
        paragraph.m_kind = HelpParagraphKind::Code;
        HelpRun run;
        run.m_font = HelpFont::Code;
        if (!EndParagraph() ||
            !ToCp1252(strLine.size() > 1 ? Trim(strLine.substr(1)) : std::string(), run.m_strText))
        {
            return false;
        }
        paragraph.m_vecRuns.push_back(std::move(run));
        m_project.m_vecTopics.back().m_vecParagraphs.push_back(std::move(paragraph));
        return true;
    }
    // The bullet stays open, so unmarked lines after it continue the same bullet.
    if (StartsWith(strLine, "- "))
    {
        return EndParagraph() && AddText(HelpParagraphKind::Bullet, Trim(strLine.substr(2)));
    }
    // A continuation keeps the kind of the open paragraph; with none open, a text paragraph
    // begins.
    return AddText(m_bOpen ? m_kind : HelpParagraphKind::Text, strLine);
}

bool CSourceParser::Directive(const std::string& strLine)
{
    if (strLine[0] == '=')
    {
        return StartTopic(Trim(strLine.substr(1)));
    }
    const std::size_t nSpace = strLine.find_first_of(" \t");
    // Without a space nSpace is npos, and substr then takes the whole line as the name.
    const std::string strName = strLine.substr(0, nSpace);
    const std::string strValue = nSpace == std::string::npos ? std::string() : Trim(strLine.substr(nSpace));
    const bool bInTopic = !m_project.m_vecTopics.empty();
    if (strName == "@title" || strName == "@copyright")
    {
        if (bInTopic)
        {
            return Fail(strName + " belongs before the first topic");
        }
        return ToCp1252(strValue, strName == "@title" ? m_project.m_strTitle : m_project.m_strCopyright);
    }
    if (!bInTopic)
    {
        return Fail(strName + " outside a topic");
    }
    HelpTopic& topic = m_project.m_vecTopics.back();
    // Line has already closed any gathered paragraph, so an empty list means that the topic has no
    // text yet.
    if (!topic.m_vecParagraphs.empty())
    {
        return Fail(strName + " belongs before the topic's text");
    }
    if (strName == "@map")
    {
        char* pEnd = nullptr;
        const long nNumber = std::strtol(strValue.c_str(), &pEnd, 10);
        // An empty value has to be tested by itself, because strtol converts nothing and leaves
        // pEnd at the terminator. Elsewhere pEnd must reach the end, so "12x" is refused.
        if (strValue.empty() || *pEnd != '\0' || nNumber < 0 || nNumber > 0x7FFFFFFFL)
        {
            return Fail("@map wants a context number from 0 to 2147483647");
        }
        // The search includes the current topic, so repeating a number within one topic is refused
        // as well.
        for (const HelpTopic& other : m_project.m_vecTopics)
        {
            for (int32_t nUsed : other.m_vecMapNumbers)
            {
                if (nUsed == nNumber)
                {
                    return Fail("context number " + strValue + " is already mapped to topic \"" +
                                other.m_strContext + "\"");
                }
            }
        }
        topic.m_vecMapNumbers.push_back(static_cast<int32_t>(nNumber));
        return true;
    }
    if (strName == "@keywords")
    {
        std::size_t nAt = 0;
        // The bound is inclusive, so an empty value still gets one pass; the last part sets nAt to
        // the size plus 1, which ends the loop. Empty parts are dropped: "open; ;save;" gives
        // "open" and "save".
        while (nAt <= strValue.size())
        {
            std::size_t nEnd = strValue.find(';', nAt);
            if (nEnd == std::string::npos)
            {
                nEnd = strValue.size();
            }
            const std::string strKeyword = Trim(strValue.substr(nAt, nEnd - nAt));
            if (!strKeyword.empty())
            {
                std::string strConverted;
                if (!ToCp1252(strKeyword, strConverted))
                {
                    return false;
                }
                // Measured after the conversion, when each character is one byte; an accented
                // letter takes two bytes in UTF-8 but counts once here.
                if (strConverted.size() > 255)
                {
                    return Fail("a keyword longer than 255 characters");
                }
                topic.m_vecKeywords.push_back(strConverted);
            }
            nAt = nEnd + 1;
        }
        return true;
    }
    return Fail("unknown directive " + strName);
}

bool CSourceParser::StartTopic(const std::string& strRest)
{
    // An id cannot contain a colon, so the first one always ends it, and a title may have more: "=
    // a: b: c" has the title "b: c".
    const std::size_t nColon = strRest.find(':');
    if (nColon == std::string::npos)
    {
        return Fail("a topic line is \"= id: title\"");
    }
    HelpTopic topic;
    topic.m_strContext = Trim(strRest.substr(0, nColon));
    // Kept so that a second topic with the same id can point back to this line.
    topic.m_nLine = m_nLine;
    if (!IsValidContextId(topic.m_strContext))
    {
        return Fail("\"" + topic.m_strContext + "\" is no context id (letters, digits, '_' and '.')");
    }
    for (const HelpTopic& other : m_project.m_vecTopics)
    {
        if (other.m_strContext == topic.m_strContext)
        {
            return Fail("topic \"" + topic.m_strContext + "\" is already defined on line " +
                        std::to_string(other.m_nLine));
        }
    }
    if (!ToCp1252(Trim(strRest.substr(nColon + 1)), topic.m_strTitle))
    {
        return false;
    }
    if (topic.m_strTitle.empty() || topic.m_strTitle.size() > 127)
    {
        return Fail("a topic title has 1 to 127 characters");
    }
    // Added only once it has passed every check; from here on it is the topic that directives and
    // paragraphs go to.
    m_project.m_vecTopics.push_back(std::move(topic));
    return true;
}

// The kind counts only when a paragraph is opened; for an open one it is ignored and the text is
// joined with a single space, in place of the line break.
bool CSourceParser::AddText(HelpParagraphKind kind, const std::string& strText)
{
    if (!m_bOpen)
    {
        m_bOpen = true;
        m_kind = kind;
        m_strPending = strText;
        return true;
    }
    m_strPending += ' ';
    m_strPending += strText;
    return true;
}

bool CSourceParser::EndParagraph()
{
    if (!m_bOpen)
    {
        return true;
    }
    // Cleared before the text is split, so that the next AddText starts afresh.
    m_bOpen = false;
    HelpParagraph paragraph;
    paragraph.m_kind = m_kind;
    const HelpFont font = m_kind == HelpParagraphKind::Subheading ? HelpFont::Subheading : HelpFont::Body;
    if (!Inline(m_strPending, font, paragraph.m_vecRuns))
    {
        return false;
    }
    m_project.m_vecTopics.back().m_vecParagraphs.push_back(std::move(paragraph));
    return true;
}

// Walks the text once, gathering characters in strRun and closing the run wherever the font or the
// jump changes: "a **b** c" becomes "a " in the base font, "b" in bold and " c" in the base font.
// A "[" within a jump and a "]" outside one are plain text.
bool CSourceParser::Inline(const std::string& strText, HelpFont baseFont, std::vector<HelpRun>& vecRuns)
{
    bool bBold = false;
    bool bInJump = false;
    std::string strRun;  // UTF-8 until the run is closed
    // Uses bBold as it stands, so it has to be called before the flag is switched. Empty
    // stretches, such as the one before markup at the start of a paragraph, produce no run.
    auto Close = [&](const std::string& strJump)
    {
        if (strRun.empty() && strJump.empty())
        {
            return true;
        }
        HelpRun run;
        run.m_font = bBold ? HelpFont::Bold : baseFont;
        run.m_strJump = strJump;
        if (!ToCp1252(strRun, run.m_strText))
        {
            return false;
        }
        strRun.clear();
        vecRuns.push_back(std::move(run));
        return true;
    };
    for (std::size_t i = 0; i < strText.size(); ++i)
    {
        const char c = strText[i];
        // The character after a backslash is taken literally and skips the tests below, which is
        // how \* and \[ get into the text. A backslash at the very end stays a backslash.
        if (c == '\\' && i + 1 < strText.size())
        {
            strRun += strText[++i];
        }
        else if (c == '*' && i + 1 < strText.size() && strText[i + 1] == '*')
        {
            if (bInJump)
            {
                return Fail("** inside a jump's text");
            }
            if (!Close(std::string()))
            {
                return false;
            }
            bBold = !bBold;
            ++i;
        }
        else if (c == '[' && !bInJump)
        {
            if (!Close(std::string()))
            {
                return false;
            }
            bInJump = true;
        }
        else if (c == ']' && bInJump)
        {
            if (i + 1 >= strText.size() || strText[i + 1] != '(')
            {
                return Fail("a jump is [text](context-id)");
            }
            const std::size_t nClose = strText.find(')', i + 2);
            if (nClose == std::string::npos)
            {
                return Fail("a jump's context id has no closing ')'");
            }
            // In "[Open](file.open)" the "]" is at 5 and the ")" at 16, so the target starts at 7
            // and has 16 - 5 - 2 = 9 characters.
            const std::string strTarget = strText.substr(i + 2, nClose - i - 2);
            if (!IsValidContextId(strTarget))
            {
                return Fail("\"" + strTarget + "\" is no context id");
            }
            // Close would accept an empty run that has a target, so a jump with nothing to click
            // on is caught here.
            if (strRun.empty())
            {
                return Fail("a jump without text");
            }
            m_mapJumpLines.emplace(strTarget, m_nLine);
            if (!Close(strTarget))
            {
                return false;
            }
            bInJump = false;
            // Leaves i on the ")", and the loop's own step moves past it.
            i = nClose;
        }
        else
        {
            strRun += c;
        }
    }
    // Both kinds of markup must end within their paragraph, since the flags are local to this
    // call.
    if (bBold || bInJump)
    {
        return Fail(bBold ? "** without its closing **" : "[ without its closing ](context-id)");
    }
    return Close(std::string());
}

// Runs after the last line, so a jump may lead to a topic defined further down. The map is ordered
// by id, so with several unknown targets the first by id is reported. The stored line is passed
// on, as m_nLine now stands at the end of the text.
bool CSourceParser::CheckJumps()
{
    std::set<std::string> setIds;
    for (const HelpTopic& topic : m_project.m_vecTopics)
    {
        setIds.insert(topic.m_strContext);
    }
    for (const auto& [strTarget, nLine] : m_mapJumpLines)
    {
        if (setIds.count(strTarget) == 0)
        {
            return Fail("a jump to \"" + strTarget + "\", which no topic has", nLine);
        }
    }
    return true;
}
}  // namespace

// Applied to topic ids and jump targets alike. Case counts, so "Open" and "open" are different
// ids. The explicit ranges admit ASCII only, whatever the locale, so ids need no conversion.
bool IsValidContextId(const std::string& strId)
{
    if (strId.empty() || strId.size() > 255)
    {
        return false;
    }
    for (char c : strId)
    {
        const bool bOk = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         c == '_' || c == '.';
        if (!bOk)
        {
            return false;
        }
    }
    return true;
}

// After a failure projectOut holds what was read before the mistake, so it is of use only when the
// result is true.
bool ParseHelpSource(const std::string& strText, HelpProject& projectOut, std::string& strError)
{
    projectOut = HelpProject();
    CSourceParser parser(projectOut, strError);
    return parser.Parse(strText);
}
