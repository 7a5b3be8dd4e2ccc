// The DICT protocol (RFC 2229) of ngdb serve, without the network: command lines in, replies out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The match strategies, in the order SHOW STRAT lists them.
enum class DictStrategy
{
    Exact,      // the name itself
    Prefix,     // names that begin with the word, by a walk of the index from its position
    Substring,  // names that hold the word anywhere, by a walk of every key
    Lev,        // names within one edit (insertion, deletion, substitution, exchange of neighbours)
    Soundex,    // names with the word's American Soundex code
    Near,       // ngdb lookup --near's ranking: spelling variants, edits, sound-alikes
};
constexpr int kDictStrategyCount = 6;

// The strategy's protocol name ("exact", ...) and its description.
const char* DictStrategyName(DictStrategy strategy);
const char* DictStrategyDescription(DictStrategy strategy);
// The strategy of a protocol name (compared without case); "." is the default, lev.
// False for an unknown name.
bool ParseDictStrategy(const std::string& strName, DictStrategy& strategy);

// One served database as the protocol names it.
struct DictDatabase
{
    std::string m_strName;         // short name, an atom: no blank, quote or control
    std::string m_strDescription;  // UTF-8, one line
};

// One definition of a word.
struct DictDefinition
{
    std::string m_strHeadword;  // UTF-8, as the database stores the name
    std::string m_strText;      // UTF-8 lines separated by LF
};

// The databases behind a session. Calls may come from several sessions at once
// (on several threads): an implementation serialises what needs it. Words come
// in code page 1252 in capitals (Cp1252ToUpper, as the names are written), never
// empty, without NUL; answers go out in UTF-8.
class IDictSource
{
public:
    virtual ~IDictSource() = default;

    virtual std::size_t DatabaseCount() const = 0;
    // Database nDb, 0 to DatabaseCount() - 1.
    virtual const DictDatabase& Database(std::size_t nDb) const = 0;
    // Before each command that reads a database: picks up databases rebuilt since.
    virtual void Refresh() = 0;
    // On the operator's word (SIGHUP): every database opened again now, even where
    // its folder names the same build (files copied over the served ones).
    virtual void Reload() { Refresh(); }
    // The definitions of strWord in database nDb (none: no match).
    virtual void Define(std::size_t nDb, const std::string& strWord, std::vector<DictDefinition>& vecOut) = 0;
    // The names of database nDb that strWord matches under the strategy, at most
    // nLimit: in key order, for Near best first.
    virtual void Match(std::size_t nDb, DictStrategy strategy, const std::string& strWord, std::size_t nLimit,
                       std::vector<std::string>& vecOut) = 0;
    // SHOW INFO's text of database nDb (UTF-8 lines separated by LF).
    virtual std::string Info(std::size_t nDb) = 0;
};

// What the server says of itself: in the banner and in SHOW SERVER.
struct DictServerText
{
    std::string m_strHost = "localhost";  // the banner's host name and the msg-id's domain
    std::string m_strServer;              // "ngdb 6.0.0"
    std::string m_strMessageId;           // "<pid.serial.time@host>", unique per connection
};

// Bounds of one session.
constexpr std::size_t kDictLineLimit = 1024;    // bytes of a command line with its CR LF (RFC 2229 2.2)
constexpr std::size_t kDictMatchLimit = 10000;  // names listed per database by one MATCH
// A MATCH's list goes out in parts of about this many bytes (ContinueReply): its
// names wait in the session, not the reply's bytes.
constexpr std::size_t kDictReplyPart = 16 * 1024;

// One received command line.
struct DictLine
{
    std::string m_strText;  // without its line end
    bool m_bTooLong = false;
};

// One answered command, for the log.
struct DictCommandRecord
{
    std::string
        m_strCommand;  // the line, printable: UTF-8 as it is, controls and bytes not UTF-8 as \xNN, at most 200 bytes
    int m_nStatus;  // the last status code of the reply
    int64_t m_nMicroseconds;
};

// One client's conversation. Bytes come in as they arrive (any split), lines are
// answered one at a time in order (pipelining), each reply appended to the
// caller's output. Memory stays bounded by what was received and not yet
// answered: a line longer than kDictLineLimit is dropped as it arrives and gets
// 500 in its turn. Not safe for concurrent use: one session per connection.
class CDictSession
{
public:
    CDictSession(IDictSource& source, const DictServerText& text);

    // The banner: "220 host text <mime> <msg-id>".
    std::string Banner() const;

    // Takes received bytes.
    void Receive(const char* pData, std::size_t nSize);
    // The end of the client's sending (a half-close): a last line without a line
    // end is answered as a line.
    void ReceiveEnd();
    // True when a whole line waits for its answer, or a reply is in progress (and
    // the session has not ended).
    bool HasCommand() const;
    // Answers the next line, appending its whole reply to strOut. False when none waits.
    bool AnswerNext(std::string& strOut, DictCommandRecord* pRecord);

    // The same in steps, for a server that answers costly lines on other threads
    // and sends long replies at the client's pace. TakeLine takes the next line out
    // of the queue (false when none waits or a reply is in progress); AnswerLine
    // answers it, a MATCH with its status line and its first part; while
    // ReplyInProgress, each ContinueReply appends the next part (about
    // kDictReplyPart bytes) and the last one ends the reply. While AnswerLine runs
    // on another thread, only Receive, ReceiveEnd, DropWaiting, PendingBytes and
    // LinesReceived may be called meanwhile (they touch only the queue of lines).
    bool TakeLine(DictLine& line);
    void AnswerLine(const DictLine& line, std::string& strOut, DictCommandRecord* pRecord);
    bool ReplyInProgress() const { return m_list.m_bActive; }
    void ContinueReply(std::string& strOut);
    // True when the next line waiting is a costly one (MATCH: a walk or many
    // searches of the index), and when it is MATCH near, the walk of every key.
    bool NextIsCostly() const;
    bool NextWalksEveryKey() const;
    // Forgets the lines waiting and the one being received (the client has gone).
    void DropWaiting();
    // Whole lines received so far (a client that sends no whole line is idle).
    std::size_t LinesReceived() const { return m_nLinesReceived; }
    // Bytes held for a MATCH's names not yet sent.
    std::size_t ReplyBytes() const { return m_list.m_strNames.capacity(); }
    // True after QUIT: the connection closes once the reply is sent; later lines are ignored.
    bool Ended() const { return m_bEnded; }
    // Bytes held for lines not yet answered.
    std::size_t PendingBytes() const;

private:
    // A MATCH's names not yet sent: each database's run of names, the names
    // joined by LF (UTF-8), and how far ContinueReply has come.
    struct PendingList
    {
        bool m_bActive = false;
        std::vector<std::pair<std::size_t, std::size_t>> m_vecRuns;  // database, names
        std::string m_strNames;
        std::size_t m_nRun = 0;
        std::size_t m_nInRun = 0;
        std::size_t m_nAt = 0;
    };

    // What DEFINE and MATCH look in and for.
    struct LookupTarget
    {
        std::vector<std::size_t> m_vecDbs;
        bool m_bFirstOnly = false;  // "!": up to the first database with an answer
        std::string m_strWord;      // code page 1252
        bool m_bStorable = false;   // false: a character no stored name holds (no match)
    };

    int Answer(const std::string& strLine, std::string& strOut);
    // The checks that DEFINE (pStrategy nullptr) and MATCH make before a lookup, in
    // order: the number of words (501), the database (550), MATCH's strategy (551),
    // the word as UTF-8 (501). 0 when all hold; otherwise the status, whose line
    // went to strOut.
    int CheckLookup(const std::vector<std::string>& vecArgs, DictStrategy* pStrategy, LookupTarget& target,
                    std::string& strOut) const;
    int Define(const std::vector<std::string>& vecArgs, std::string& strOut);
    int Match(const std::vector<std::string>& vecArgs, std::string& strOut);
    int Show(const std::vector<std::string>& vecArgs, std::string& strOut);
    // The databases that a name stands for: "*" all, "!" all (first with an
    // answer), or the one of that name. False for an unknown name.
    bool SelectDatabases(const std::string& strName, std::vector<std::size_t>& vecDbs,
                         bool& bFirstOnly) const;
    void StartText(std::string& strOut) const;

    IDictSource& m_source;
    DictServerText m_text;
    std::deque<DictLine> m_queLines;  // whole lines waiting, in order
    std::size_t m_nLinesReceived = 0;
    PendingList m_list;
    std::string m_strPartial;  // the line being received
    bool m_bPartialTooLong;    // the line being received passed the limit: its bytes are dropped
    bool m_bMime;
    bool m_bEnded;
    std::string m_strClient;  // what CLIENT said
};

// Splits a command line into its words (RFC 2229 2.2), separated by spaces and
// tabs: a word that begins with a double or a single quote is a string up to the
// same quote, which must end the word; any other word is an atom up to the next
// space or tab, a quote inside it one of its characters (O'BRIEN). A backslash
// takes the next byte as it is, in a string or an atom. False for an unterminated
// string, a string followed by more than a blank, or a backslash at the end.
bool SplitDictCommand(const std::string& strLine, std::vector<std::string>& vecWords);

// Appends text as a DICT text block: each LF-separated line ended by CR LF, a
// line that begins with "." doubled, then the "." line. CRs in the text are dropped.
void AppendDictText(std::string& strOut, const std::string& strText);
// One line of such a block (without its LF): "." doubled at its start, CRs dropped, CR LF after.
void AppendDictTextLine(std::string& strOut, const char* pLine, std::size_t nSize);

// The word in double quotes for a status line or a MATCH line, with \ and " escaped.
std::string QuoteDictWord(const std::string& strWord);
