// CDictSession: RFC 2229's commands and replies over IDictSource, line by line.
#include "tools/ngdb/serve/DictProtocol.h"

#include "base/Cp1252.h"

#include <chrono>
#include <cstring>

namespace
{
// One row ties an enum value to the name a client types and the text SHOW STRAT prints, so that
// parsing and listing share one table.
struct DictStrategyRow
{
    DictStrategy m_strategy;
    const char* m_pszName;
    const char* m_pszDescription;
};

// Rows must stand in the order of the enum's values: DictStrategyName and DictStrategyDescription
// use the value as an index, while ParseDictStrategy searches by name. Names may hold only a to z,
// because ParseDictStrategy turns them into capitals by plain subtraction.
const DictStrategyRow g_aDictStrategies[kDictStrategyCount] = {
    {DictStrategy::Exact, "exact", "Match names exactly"},
    {DictStrategy::Prefix, "prefix", "Match names that begin with the word"},
    {DictStrategy::Substring, "substring", "Match names that hold the word anywhere"},
    {DictStrategy::Lev, "lev", "Match names within one edit (Levenshtein distance 1)"},
    {DictStrategy::Soundex, "soundex", "Match names with the same American Soundex code"},
    {DictStrategy::Near, "near",
     "Near misses: spelling variants, edits and names that sound alike, best first"},
};

// Lines end in a bare LF here; AppendDictText splits them, adds CR LF and puts the closing dot
// after the last one.
const char* const g_pszDictHelp =
    "DEFINE database word         -- look a name up\n"
    "MATCH database strategy word -- list the names that match\n"
    "SHOW DB                      -- list the databases\n"
    "SHOW STRAT                   -- list the match strategies\n"
    "SHOW INFO database           -- say what a database holds\n"
    "SHOW SERVER                  -- say what this server is\n"
    "CLIENT info                  -- say what the client is\n"
    "STATUS                       -- the session's counts\n"
    "OPTION MIME                  -- put a MIME header before each text\n"
    "HELP                         -- this text\n"
    "QUIT                         -- end the session\n"
    "\n"
    "Database \"*\" is every database, \"!\" every database up to the first that\n"
    "answers; strategy \".\" is lev. Words are UTF-8, in any case; a name has at\n"
    "most 23 characters, of code page 1252.";

// After OPTION MIME, every text begins with an empty MIME header: the blank line
// alone, which means text/plain in UTF-8 sent as 8 bits, what every text here is.
// Clients that show a match list read the text's lines as matches from its start
// (one skips the blank line, not header lines); dict and dico skip to the blank line.
constexpr const char* kDictMimeHeader = "\r\n";

// Compares without regard to ASCII case, but folds strLeft alone: pszRight has to be given in
// capitals or its letters meet nothing. Bytes above 0x7F are compared as they are.
bool SameDictWord(const std::string& strLeft, const char* pszRight)
{
    std::size_t n = 0;
    for (; n < strLeft.size() && pszRight[n] != '\0'; ++n)
    {
        char c = strLeft[n];
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (c != pszRight[n])
            return false;
    }
    // Both must end together. "DEF" against "DEFINE" leaves the loop at n = 3 with 'I' still to
    // come, so an abbreviation is no match.
    return n == strLeft.size() && pszRight[n] == '\0';
}

bool HasDictControl(const std::string& strText)
{
    // Read as unsigned, since a UTF-8 byte such as 0xC3 would be negative in a signed char and
    // pass for a control. A tab counts as one; it can be inside a word only when quoted or
    // escaped.
    for (unsigned char c : strText)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Writes one complete reply line. strText has to be a single line already, as nothing is escaped
// or split here.
void AppendDictStatus(std::string& strOut, int nStatus, const std::string& strText)
{
    strOut += std::to_string(nStatus);
    strOut += ' ';
    strOut += strText;
    strOut += "\r\n";
}

// A word received in UTF-8 as the databases hold it: 0 when converted, 501 for
// bytes that are not UTF-8, 552 for a character the code page cannot hold (no
// stored name has it).
int DictWordToCp1252(const std::string& strWord, std::string& strOut)
{
    ConversionProblem problem{};
    if (Utf8ToCp1252(strWord.data(), strWord.size(), strOut, &problem))
        return 0;
    // CheckLookup treats the two codes differently: 501 is answered at once as a syntax error,
    // while 552 lets the lookup go on as one that finds nothing.
    return problem.m_bInvalidUtf8 ? 501 : 552;
}

std::string PrintableDictLine(const std::string& strLine)
{
    // UTF-8 as it is, so that the log shows the names the clients asked for; a
    // control byte, a C1 control and every byte of a sequence that is not
    // well-formed UTF-8 as \xNN. At most 200 bytes of the line, then "...": an
    // escape or a character is never cut.
    constexpr std::size_t kMaxShown = 200;
    std::string strOut;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(strLine.data());
    std::size_t nAt = 0;
    while (nAt < strLine.size())
    {
        if (p[nAt] >= 0x20 && p[nAt] < 0x7F)  // the usual case: printable ASCII, a byte at a time
        {
            // The limit is tested before a byte is added, so the result has at most 200 bytes plus
            // the three dots.
            if (strOut.size() + 1 > kMaxShown)
            {
                strOut += "...";
                break;
            }
            strOut += static_cast<char>(p[nAt++]);
            continue;
        }
        uint32_t nCodePoint = 0;
        std::size_t nLength = DecodeUtf8(p + nAt, strLine.size() - nAt, nCodePoint);
        // A length of 0 means the bytes at nAt are no well-formed sequence. C1 controls are
        // well-formed but unprintable: C2 85 decodes to U+0085 and is shown as \xC2\x85.
        const bool bControl = nLength == 0 || nCodePoint < 0x20 || (nCodePoint >= 0x7F && nCodePoint < 0xA0);
        std::string strPiece;
        if (!bControl)
            strPiece.assign(strLine, nAt, nLength);
        else
        {
            // A malformed sequence gives up one byte only, so that the loop moves on and decoding
            // starts afresh at the next byte, which may begin a good character.
            nLength = nLength == 0 ? 1 : nLength;
            for (std::size_t n = 0; n < nLength; ++n)
            {
                char szByte[8];
                std::snprintf(szByte, sizeof(szByte), "\\x%02X", static_cast<unsigned>(p[nAt + n]));
                strPiece += szByte;
            }
        }
        // The piece is measured whole before it is added. With 194 bytes written, the 8 bytes of
        // \xC2\x85 would make 202, so the dots come instead of half an escape.
        if (strOut.size() + strPiece.size() > kMaxShown)
        {
            strOut += "...";
            break;
        }
        strOut += strPiece;
        nAt += nLength;
    }
    return strOut;
}
}  // namespace

const char* DictStrategyName(DictStrategy strategy)
{
    return g_aDictStrategies[static_cast<int>(strategy)].m_pszName;
}

const char* DictStrategyDescription(DictStrategy strategy)
{
    return g_aDictStrategies[static_cast<int>(strategy)].m_pszDescription;
}

// Finds a strategy by name in any ASCII case. The output is left untouched when the name is
// unknown, so callers must look at the result first.
bool ParseDictStrategy(const std::string& strName, DictStrategy& strategy)
{
    if (strName == ".")
    {
        strategy = DictStrategy::Lev;
        return true;
    }
    // SameDictWord folds only its left side, so the table's lower-case name is put in capitals
    // before it can serve as the right side.
    std::string strUpper;
    for (const DictStrategyRow& row : g_aDictStrategies)
    {
        strUpper.clear();
        for (const char* p = row.m_pszName; *p != '\0'; ++p)
            strUpper += static_cast<char>(*p - 'a' + 'A');
        if (SameDictWord(strName, strUpper.c_str()))
        {
            strategy = row.m_strategy;
            return true;
        }
    }
    return false;
}

// Splits a line into words at blanks and tabs, with quotes and backslashes undone. On false,
// vecWords may hold the words read before the bad one, so it must not be used.
bool SplitDictCommand(const std::string& strLine, std::vector<std::string>& vecWords)
{
    vecWords.clear();
    std::size_t n = 0;
    const std::size_t nSize = strLine.size();
    const auto IsBlank = [&](std::size_t nAt) { return strLine[nAt] == ' ' || strLine[nAt] == '\t'; };
    while (true)
    {
        while (n < nSize && IsBlank(n))
            ++n;
        // Blanks at the end add no word, and an empty line succeeds with no words at all; Answer
        // turns that into a 500.
        if (n == nSize)
            return true;
        std::string strWord;
        // A string only where a word begins: inside an atom a quote is a character.
        const char cQuote = strLine[n] == '"' || strLine[n] == '\'' ? strLine[n] : 0;
        if (cQuote != 0)
            ++n;
        // An unquoted word needs no closing and may run to the end of the line; a quoted one
        // counts as closed only once its own quote is met.
        bool bClosed = cQuote == 0;
        while (n < nSize)
        {
            const char c = strLine[n];
            if (c == '\\')
            {
                // A backslash at the very end has nothing to escape, which makes the line invalid.
                if (n + 1 == nSize)
                    return false;
                strWord += strLine[n + 1];
                n += 2;
            }
            else if (cQuote != 0 && c == cQuote)
            {
                ++n;
                bClosed = true;
                break;
            }
            else if (cQuote == 0 && IsBlank(n))
                break;
            else
            {
                strWord += c;
                ++n;
            }
        }
        // After a closing quote only a blank or the end may follow: "a"b is refused, not joined or
        // read as two words.
        if (!bClosed || (n < nSize && !IsBlank(n)))
            return false;
        // Empty words are kept: MATCH * prefix "" gives four words, the last one empty, which
        // Match accepts for a prefix.
        vecWords.push_back(strWord);
    }
}

// Writes one line of a text reply. A leading dot is doubled, because a line holding a single dot
// ends the text for the client; CRs are left out so that the only one is in the line end written
// here.
void AppendDictTextLine(std::string& strOut, const char* pLine, std::size_t nSize)
{
    if (nSize > 0 && pLine[0] == '.')
        strOut += '.';
    for (std::size_t n = 0; n < nSize; ++n)
        if (pLine[n] != '\r')
            strOut += pLine[n];
    strOut += "\r\n";
}

// Sends a whole text and its closing dot. LF ends a line rather than separating two, so "a\nb" and
// "a\nb\n" both give two lines; "a\n\nb" keeps its blank line, and an empty text is the dot alone.
void AppendDictText(std::string& strOut, const std::string& strText)
{
    std::size_t nStart = 0;
    while (nStart < strText.size())
    {
        std::size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        AppendDictTextLine(strOut, strText.data() + nStart, nEnd - nStart);
        nStart = nEnd + 1;
    }
    strOut += ".\r\n";
}

// Escapes just what SplitDictCommand would undo inside double quotes, so a quoted name can be sent
// back in a command and read as the same word. A single quote needs no escape there.
std::string QuoteDictWord(const std::string& strWord)
{
    std::string strOut = "\"";
    for (char c : strWord)
    {
        if (c == '"' || c == '\\')
            strOut += '\\';
        strOut += c;
    }
    strOut += '"';
    return strOut;
}

CDictSession::CDictSession(IDictSource& source, const DictServerText& text)
    : m_source(source), m_text(text), m_bPartialTooLong(false), m_bMime(false), m_bEnded(false)
{
}

// The greeting sent before any command. <mime> tells the client that OPTION MIME is understood.
std::string CDictSession::Banner() const
{
    return "220 " + m_text.m_strHost + " " + m_text.m_strServer + " <mime> " + m_text.m_strMessageId + "\r\n";
}

// Takes bytes in pieces of any size: complete lines are queued, and the unfinished rest waits in
// m_strPartial for the next call. Nothing is answered here. After QUIT the remaining bytes are
// ignored.
void CDictSession::Receive(const char* pData, std::size_t nSize)
{
    while (nSize > 0 && !m_bEnded)
    {
        const char* pLf = static_cast<const char*>(std::memchr(pData, '\n', nSize));
        const std::size_t nTake = pLf != nullptr ? static_cast<std::size_t>(pLf - pData) : nSize;
        // The line with its LF must fit the limit; once it cannot, its bytes are dropped.
        if (!m_bPartialTooLong && m_strPartial.size() + nTake + 1 > kDictLineLimit)
        {
            // The sum counts the LF, and a CR is among the bytes taken. With a limit of 1024, a
            // command of 1022 bytes plus CR fits exactly (1023 + 1), and one more byte does not.
            // The flag stays set until the LF, however many calls that takes.
            m_bPartialTooLong = true;
            m_strPartial.clear();
            m_strPartial.shrink_to_fit();
        }
        if (!m_bPartialTooLong)
            m_strPartial.append(pData, nTake);
        if (pLf == nullptr)
            return;
        // The CR is optional, so a client that ends its lines with LF alone is understood too.
        if (!m_strPartial.empty() && m_strPartial.back() == '\r')
            m_strPartial.pop_back();
        // An overlong line is queued as well, with no text but its flag, so that its 500 comes in
        // its proper place among the replies.
        m_queLines.push_back(DictLine{m_strPartial, m_bPartialTooLong});
        ++m_nLinesReceived;
        m_strPartial.clear();
        m_bPartialTooLong = false;
        pData = pLf + 1;
        nSize -= nTake + 1;
    }
}

// Called when no more bytes will come: a last line without LF is queued as if it had one. Without
// a rest, or after QUIT, nothing is added.
void CDictSession::ReceiveEnd()
{
    if (m_bEnded || (m_strPartial.empty() && !m_bPartialTooLong))
        return;
    if (!m_strPartial.empty() && m_strPartial.back() == '\r')
        m_strPartial.pop_back();
    m_queLines.push_back(DictLine{m_strPartial, m_bPartialTooLong});
    ++m_nLinesReceived;
    m_strPartial.clear();
    m_bPartialTooLong = false;
}

// A list still being written counts as work even when no line waits, since ContinueReply has to be
// called for it.
bool CDictSession::HasCommand() const
{
    return !m_bEnded && (!m_queLines.empty() || m_list.m_bActive);
}

// Each queued line counts one byte more than its text, so empty and overlong lines, which hold no
// text, still add to the sum. Names of a list under way are not counted.
std::size_t CDictSession::PendingBytes() const
{
    std::size_t nBytes = m_strPartial.size();
    for (const DictLine& line : m_queLines)
        nBytes += line.m_strText.size() + 1;
    return nBytes;
}

// Swapping with empty objects gives the memory back, which clear() need not do. m_list is left
// alone, so a reply already begun can still be finished.
void CDictSession::DropWaiting()
{
    std::deque<DictLine>().swap(m_queLines);
    std::string().swap(m_strPartial);
}

// Looks at the first word of the waiting line without taking the line or splitting all of it, so
// that it can be asked before the command is run.
bool CDictSession::NextIsCostly() const
{
    if (m_queLines.empty() || m_queLines.front().m_bTooLong)
        return false;
    const std::string& strText = m_queLines.front().m_strText;
    std::size_t nStart = strText.find_first_not_of(" \t");
    if (nStart == std::string::npos)
        return false;
    const std::size_t nEnd = strText.find_first_of(" \t", nStart);
    return SameDictWord(strText.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart),
                        "MATCH");
}

// True for a four-word MATCH whose strategy is near, and false for the other strategies.
// NextIsCostly has to come first: it makes sure that the queue has a front. The database and the
// word are not checked here.
bool CDictSession::NextWalksEveryKey() const
{
    std::vector<std::string> vecArgs;
    DictStrategy strategy = DictStrategy::Lev;
    return NextIsCostly() && SplitDictCommand(m_queLines.front().m_strText, vecArgs) && vecArgs.size() == 4 &&
           ParseDictStrategy(vecArgs[2], strategy) && strategy == DictStrategy::Near;
}

// Answers one line with its whole reply, however long the list. To send a long list in parts, call
// TakeLine, AnswerLine and then ContinueReply until the list is done.
bool CDictSession::AnswerNext(std::string& strOut, DictCommandRecord* pRecord)
{
    DictLine line;
    if (m_list.m_bActive || !TakeLine(line))
        return false;
    AnswerLine(line, strOut, pRecord);
    while (m_list.m_bActive)
        ContinueReply(strOut);
    return true;
}

// Refuses while a list is unfinished: the next command's reply would otherwise land in the middle
// of it.
bool CDictSession::TakeLine(DictLine& line)
{
    if (m_bEnded || m_list.m_bActive || m_queLines.empty())
        return false;
    line = std::move(m_queLines.front());
    m_queLines.pop_front();
    return true;
}

// Runs one line taken by TakeLine and appends its reply, for MATCH perhaps only the first part.
// pRecord may be null when no record is wanted.
void CDictSession::AnswerLine(const DictLine& line, std::string& strOut, DictCommandRecord* pRecord)
{
    const auto start = std::chrono::steady_clock::now();
    int nStatus = 500;
    if (line.m_bTooLong)
        AppendDictStatus(strOut, nStatus, "syntax error, line too long (at most 1024 bytes with CR LF)");
    else
        nStatus = Answer(line.m_strText, strOut);
    if (pRecord != nullptr)
    {
        pRecord->m_strCommand =
            line.m_bTooLong ? std::string("(line too long)") : PrintableDictLine(line.m_strText);
        pRecord->m_nStatus = nStatus;
        // The time ends when this call does: parts of a list that ContinueReply writes later are
        // not in it.
        pRecord->m_nMicroseconds =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                .count();
    }
}

// Writes the next part of a MATCH list. Each run pairs a database with its number of names: runs
// {0,2} and {2,1} over A, B, C give A and B to database 0 and C to database 2.
void CDictSession::ContinueReply(std::string& strOut)
{
    if (!m_list.m_bActive)
        return;
    // Only bytes added by this call count towards the part, as strOut may already hold other
    // output. The size is tested before each line, so a part can exceed kDictReplyPart by less
    // than one line.
    const std::size_t nStart = strOut.size();
    std::string strLine;
    while (m_list.m_nRun < m_list.m_vecRuns.size() && strOut.size() - nStart < kDictReplyPart)
    {
        const auto& run = m_list.m_vecRuns[m_list.m_nRun];
        // The run is used up, so the next one starts without moving m_nAt. If a part filled up
        // right after the last name, the next call passes through here once and then writes the
        // ending.
        if (m_list.m_nInRun == run.second)
        {
            ++m_list.m_nRun;
            m_list.m_nInRun = 0;
            continue;
        }
        std::size_t nEnd = m_list.m_strNames.find('\n', m_list.m_nAt);
        if (nEnd == std::string::npos)
            nEnd = m_list.m_strNames.size();
        // The database's name is looked up as each line is written; the list itself keeps only its
        // index.
        strLine = m_source.Database(run.first).m_strName + " " +
                  QuoteDictWord(m_list.m_strNames.substr(m_list.m_nAt, nEnd - m_list.m_nAt));
        AppendDictTextLine(strOut, strLine.data(), strLine.size());
        m_list.m_nAt = nEnd + 1;
        ++m_list.m_nInRun;
    }
    // Names remain: the closing dot and the 250 must wait for a later call.
    if (m_list.m_nRun < m_list.m_vecRuns.size())
        return;
    strOut += ".\r\n";
    AppendDictStatus(strOut, 250, "ok");
    m_list = PendingList();  // the names' memory goes with it
}

// Runs one command and returns the status that sums it up, which is the closing 250 rather than
// the 1xx line before a text.
int CDictSession::Answer(const std::string& strLine, std::string& strOut)
{
    std::vector<std::string> vecArgs;
    if (!SplitDictCommand(strLine, vecArgs))
    {
        AppendDictStatus(strOut, 501, "syntax error, illegal parameters (an unterminated quote or escape)");
        return 501;
    }
    // A control character in the command word makes it an unknown command (500); in a later word
    // it is a bad parameter (501).
    if (vecArgs.empty() || HasDictControl(vecArgs[0]))
    {
        AppendDictStatus(strOut, 500, "syntax error, command not recognized");
        return 500;
    }
    for (std::size_t n = 1; n < vecArgs.size(); ++n)
    {
        if (HasDictControl(vecArgs[n]))
        {
            AppendDictStatus(strOut, 501, "syntax error, illegal parameters (a control character)");
            return 501;
        }
    }
    const std::string& strCommand = vecArgs[0];
    if (SameDictWord(strCommand, "DEFINE"))
        return Define(vecArgs, strOut);
    if (SameDictWord(strCommand, "MATCH"))
        return Match(vecArgs, strOut);
    if (SameDictWord(strCommand, "SHOW"))
        return Show(vecArgs, strOut);
    if (SameDictWord(strCommand, "CLIENT"))
    {
        if (vecArgs.size() < 2)
        {
            AppendDictStatus(strOut, 501, "syntax error, illegal parameters (CLIENT text)");
            return 501;
        }
        // Only the first word after CLIENT is kept; further words are accepted and dropped.
        m_strClient = vecArgs[1];
        AppendDictStatus(strOut, 250, "ok");
        return 250;
    }
    if (SameDictWord(strCommand, "STATUS"))
    {
        AppendDictStatus(strOut, 210, "status [databases " + std::to_string(m_source.DatabaseCount()) + "]");
        return 210;
    }
    if (SameDictWord(strCommand, "HELP"))
    {
        // Text replies share one order: status line, the MIME header if asked for, the text with
        // its dot, then 250.
        AppendDictStatus(strOut, 113, "help text follows");
        StartText(strOut);
        AppendDictText(strOut, g_pszDictHelp);
        AppendDictStatus(strOut, 250, "ok");
        return 250;
    }
    if (SameDictWord(strCommand, "OPTION"))
    {
        if (vecArgs.size() == 2 && SameDictWord(vecArgs[1], "MIME"))
        {
            // Holds for the rest of the session, as no command turns it off again.
            m_bMime = true;
            AppendDictStatus(strOut, 250, "ok - MIME headers will be sent");
            return 250;
        }
        AppendDictStatus(strOut, 501, "syntax error, illegal parameters (the option is MIME)");
        return 501;
    }
    if (SameDictWord(strCommand, "QUIT"))
    {
        AppendDictStatus(strOut, 221, "bye");
        // From here on Receive, TakeLine and HasCommand do nothing, and commands sent behind QUIT
        // are dropped without a reply.
        m_bEnded = true;
        m_queLines.clear();
        return 221;
    }
    // Commands the protocol knows but this server lacks get 502, which tells a client that they
    // were not misspelt.
    if (SameDictWord(strCommand, "AUTH") || SameDictWord(strCommand, "SASLAUTH") ||
        SameDictWord(strCommand, "SASLRESP"))
    {
        AppendDictStatus(strOut, 502, "command not implemented");
        return 502;
    }
    AppendDictStatus(strOut, 500, "syntax error, command not recognized");
    return 500;
}

// Fills vecDbs with indexes in the source's order. Names are compared exactly, case included. With
// no databases even "*" selects nothing, and the result is false.
bool CDictSession::SelectDatabases(const std::string& strName, std::vector<std::size_t>& vecDbs,
                                   bool& bFirstOnly) const
{
    vecDbs.clear();
    bFirstOnly = strName == "!";
    const std::size_t nCount = m_source.DatabaseCount();
    for (std::size_t n = 0; n < nCount; ++n)
        if (strName == "*" || strName == "!" || m_source.Database(n).m_strName == strName)
            vecDbs.push_back(n);
    return !vecDbs.empty();
}

// Must come after the status line and before the text's first line; without OPTION MIME it adds
// nothing.
void CDictSession::StartText(std::string& strOut) const
{
    if (m_bMime)
        strOut += kDictMimeHeader;
}

// Checks what DEFINE and MATCH have in common and replies to the first problem found: word count,
// database, strategy, then the word's encoding. Returns 0, with nothing written, when target is
// ready. pStrategy is null for DEFINE, which has one word fewer.
int CDictSession::CheckLookup(const std::vector<std::string>& vecArgs, DictStrategy* pStrategy,
                              LookupTarget& target, std::string& strOut) const
{
    if (vecArgs.size() != (pStrategy != nullptr ? 4u : 3u))
    {
        AppendDictStatus(strOut, 501,
                         pStrategy != nullptr
                             ? "syntax error, illegal parameters (MATCH database strategy word)"
                             : "syntax error, illegal parameters (DEFINE database word)");
        return 501;
    }
    if (!SelectDatabases(vecArgs[1], target.m_vecDbs, target.m_bFirstOnly))
    {
        AppendDictStatus(strOut, 550, "invalid database, use \"SHOW DB\" for list of databases");
        return 550;
    }
    if (pStrategy != nullptr && !ParseDictStrategy(vecArgs[2], *pStrategy))
    {
        AppendDictStatus(strOut, 551, "invalid strategy, use \"SHOW STRAT\" for a list of strategies");
        return 551;
    }
    const int nWord = DictWordToCp1252(vecArgs.back(), target.m_strWord);
    if (nWord == 501)
    {
        AppendDictStatus(strOut, 501, "syntax error, illegal parameters (the word is not UTF-8)");
        return 501;
    }
    // A word outside the code page is a valid question that no stored name can answer. It is
    // marked here, and the callers reply "no match" without asking the source.
    target.m_bStorable = nWord == 0;
    // Names are written in capitals: a word in any case meets them (\xFC meets \xDC).
    Cp1252ToUpperInPlace(target.m_strWord);
    return 0;
}

int CDictSession::Define(const std::vector<std::string>& vecArgs, std::string& strOut)
{
    LookupTarget target;
    const int nCheck = CheckLookup(vecArgs, nullptr, target, strOut);
    if (nCheck != 0)
        return nCheck;
    // The definitions are gathered apart from strOut because the 150 line, which must come first,
    // states how many there are.
    std::string strBody;
    std::size_t nCount = 0;
    if (target.m_bStorable && !target.m_strWord.empty())
    {
        // Called once before the loop, and only when a lookup will follow: an empty or unstorable
        // word goes straight to 552.
        m_source.Refresh();
        std::vector<DictDefinition> vecDefinitions;
        for (std::size_t nDb : target.m_vecDbs)
        {
            vecDefinitions.clear();
            m_source.Define(nDb, target.m_strWord, vecDefinitions);
            const DictDatabase& db = m_source.Database(nDb);
            for (const DictDefinition& definition : vecDefinitions)
            {
                AppendDictStatus(strBody, 151,
                                 QuoteDictWord(definition.m_strHeadword) + " " + db.m_strName + " " +
                                     QuoteDictWord(db.m_strDescription));
                StartText(strBody);
                AppendDictText(strBody, definition.m_strText);
            }
            nCount += vecDefinitions.size();
            // For "!" the first database with an answer ends the search, but all its definitions
            // are sent. One that finds nothing does not stop it.
            if (target.m_bFirstOnly && nCount > 0)
                break;
        }
    }
    if (nCount == 0)
    {
        AppendDictStatus(strOut, 552, "no match");
        return 552;
    }
    AppendDictStatus(strOut, 150,
                     std::to_string(nCount) + (nCount == 1 ? " definition" : " definitions") + " retrieved");
    strOut += strBody;
    AppendDictStatus(strOut, 250, "ok");
    return 250;
}

// Gathers all names first, because the 152 line states their number, then leaves the writing to
// ContinueReply so that a long list need not sit in the output at once.
int CDictSession::Match(const std::vector<std::string>& vecArgs, std::string& strOut)
{
    LookupTarget target;
    DictStrategy strategy = DictStrategy::Lev;
    const int nCheck = CheckLookup(vecArgs, &strategy, target, strOut);
    if (nCheck != 0)
        return nCheck;
    // Built aside and moved into m_list only when there is something to send, so a "no match"
    // leaves no active list behind.
    PendingList list;
    std::size_t nCount = 0;
    // Only a prefix may be empty: it lists the first names of the database.
    if (target.m_bStorable && (!target.m_strWord.empty() || strategy == DictStrategy::Prefix))
    {
        m_source.Refresh();
        std::vector<std::string> vecNames;
        for (std::size_t nDb : target.m_vecDbs)
        {
            vecNames.clear();
            // The limit holds for each database by itself, so a search of "*" over three of them
            // can return up to three times kDictMatchLimit.
            m_source.Match(nDb, strategy, target.m_strWord, kDictMatchLimit, vecNames);
            if (!vecNames.empty())
                list.m_vecRuns.emplace_back(nDb, vecNames.size());
            for (const std::string& strName : vecNames)
            {
                // A name with a LF (a damaged index's) would split in two: its LF goes.
                for (char c : strName)
                    if (c != '\n')
                        list.m_strNames += c;
                // This LF ends the name; ContinueReply finds the names again by it, so there must
                // be exactly one for each name counted in the run.
                list.m_strNames += '\n';
            }
            nCount += vecNames.size();
            if (target.m_bFirstOnly && nCount > 0)
                break;
        }
    }
    if (nCount == 0)
    {
        AppendDictStatus(strOut, 552, "no match");
        return 552;
    }
    AppendDictStatus(strOut, 152, std::to_string(nCount) + (nCount == 1 ? " match" : " matches") + " found");
    StartText(strOut);
    // The names may stay in memory for as long as a slow client takes to read them, so spare
    // capacity is given back.
    list.m_strNames.shrink_to_fit();
    list.m_bActive = true;
    m_list = std::move(list);
    // A short list is finished right here, with its dot and 250. A longer one stays active, and
    // the 250 returned below is then the status still to be sent.
    ContinueReply(strOut);
    return 250;
}

int CDictSession::Show(const std::vector<std::string>& vecArgs, std::string& strOut)
{
    // The word count is tested before vecArgs[1] is read, here and in the branches below, so a
    // bare SHOW falls through to the 501 at the end.
    if (vecArgs.size() == 2 && (SameDictWord(vecArgs[1], "DB") || SameDictWord(vecArgs[1], "DATABASES")))
    {
        const std::size_t nCount = m_source.DatabaseCount();
        if (nCount == 0)
        {
            AppendDictStatus(strOut, 554, "no databases present");
            return 554;
        }
        AppendDictStatus(strOut, 110,
                         std::to_string(nCount) + (nCount == 1 ? " database" : " databases") + " present");
        std::string strBody;
        for (std::size_t n = 0; n < nCount; ++n)
            strBody += m_source.Database(n).m_strName + " " +
                       QuoteDictWord(m_source.Database(n).m_strDescription) + "\n";
        StartText(strOut);
        AppendDictText(strOut, strBody);
        AppendDictStatus(strOut, 250, "ok");
        return 250;
    }
    if (vecArgs.size() == 2 && (SameDictWord(vecArgs[1], "STRAT") || SameDictWord(vecArgs[1], "STRATEGIES")))
    {
        AppendDictStatus(strOut, 111, std::to_string(kDictStrategyCount) + " strategies available");
        std::string strBody;
        for (const DictStrategyRow& row : g_aDictStrategies)
            strBody += std::string(row.m_pszName) + " " + QuoteDictWord(row.m_pszDescription) + "\n";
        StartText(strOut);
        AppendDictText(strOut, strBody);
        AppendDictStatus(strOut, 250, "ok");
        return 250;
    }
    // INFO wants one database by its exact name: "*" and "!" find nothing in this loop and get
    // 550.
    if (vecArgs.size() == 3 && SameDictWord(vecArgs[1], "INFO"))
    {
        std::size_t nDb = 0;
        for (; nDb < m_source.DatabaseCount(); ++nDb)
            if (m_source.Database(nDb).m_strName == vecArgs[2])
                break;
        if (nDb == m_source.DatabaseCount())
        {
            AppendDictStatus(strOut, 550, "invalid database, use \"SHOW DB\" for list of databases");
            return 550;
        }
        // Done after the name is known to be good, so a wrong one costs no check of the folders,
        // and before Info, so that the text describes the build served now.
        m_source.Refresh();
        AppendDictStatus(strOut, 112, "database information follows");
        StartText(strOut);
        AppendDictText(strOut, m_source.Info(nDb));
        AppendDictStatus(strOut, 250, "ok");
        return 250;
    }
    if (vecArgs.size() == 2 && SameDictWord(vecArgs[1], "SERVER"))
    {
        AppendDictStatus(strOut, 114, "server information follows");
        StartText(strOut);
        std::string strText = m_text.m_strServer + " on " + m_text.m_strHost + "\n";
        strText +=
            "Names Glossary over the DICT protocol (RFC 2229): " + std::to_string(m_source.DatabaseCount()) +
            (m_source.DatabaseCount() == 1 ? " database" : " databases") + ".";
        AppendDictText(strOut, strText);
        AppendDictStatus(strOut, 250, "ok");
        return 250;
    }
    AppendDictStatus(strOut, 501,
                     "syntax error, illegal parameters (SHOW DB, STRAT, INFO database or SERVER)");
    return 501;
}
