// Fuzz target: ngdb serve's protocol session (CDictSession): bytes in, in any split, replies out.
//
// Input: the bytes a client sends, cut into receives at kPartSeparator (at most 64
// parts; the last part is followed by the end of the client's sending). After every
// receive each waiting line is answered. Checks: every reply is a sequence of
// status lines ("NNN text", CR LF) and text blocks (dot-stuffed lines ended by "."),
// each answer ends with the status its record names, a session holds no more than
// the bytes it was given and not yet answered (a line longer than the limit holds
// nothing), and nothing is answered after QUIT.
#include "fuzz/support/FuzzSupport.h"

#include "tools/ngdb/serve/DictProtocol.h"

#include <string>
#include <vector>

using namespace fuzzsupport;

namespace
{
// Two databases with a few names: the words that define are "SMITH" and "JONES"
// (any case is the session's to pass on, so the source compares as given).
class CFakeSource : public IDictSource
{
public:
    CFakeSource() : m_vecDbs{{"names", "Names"}, {"more", "More \"quoted\" names"}} {}

    std::size_t DatabaseCount() const override { return m_vecDbs.size(); }
    const DictDatabase& Database(std::size_t nDb) const override
    {
        FUZZ_CHECK(nDb < m_vecDbs.size());
        return m_vecDbs[nDb];
    }
    void Refresh() override {}
    void Define(std::size_t nDb, const std::string& strWord, std::vector<DictDefinition>& vecOut) override
    {
        FUZZ_CHECK(nDb < m_vecDbs.size());
        FUZZ_CHECK(!strWord.empty());
        if (strWord == "SMITH" || strWord == "JONES")
            vecOut.push_back(DictDefinition{strWord, strWord + "\n.a line with a dot\n..\n.\nlast"});
    }
    void Match(std::size_t nDb, DictStrategy, const std::string& strWord, std::size_t nLimit,
               std::vector<std::string>& vecOut) override
    {
        FUZZ_CHECK(nDb < m_vecDbs.size());
        for (std::size_t n = 0; n < strWord.size() % 4 && n < nLimit; ++n)
            vecOut.push_back(strWord + "\"\\" + std::to_string(n));
    }
    std::string Info(std::size_t nDb) override { return ".info\nof " + m_vecDbs[nDb].m_strName; }

private:
    std::vector<DictDatabase> m_vecDbs;
};

bool IsTextCode(int nCode)
{
    return nCode == 110 || nCode == 111 || nCode == 112 || nCode == 113 || nCode == 114 || nCode == 151 ||
           nCode == 152;
}

// Checks that strReply is whole status lines and text blocks; returns the last status code.
int CheckReply(const std::string& strReply)
{
    int nLast = -1;
    bool bInText = false;
    std::size_t nAt = 0;
    while (nAt < strReply.size())
    {
        const std::size_t nEnd = strReply.find("\r\n", nAt);
        FUZZ_CHECK(nEnd != std::string::npos);
        const std::string strLine = strReply.substr(nAt, nEnd - nAt);
        FUZZ_CHECK(strLine.find('\n') == std::string::npos);
        FUZZ_CHECK(strLine.find('\r') == std::string::npos);
        nAt = nEnd + 2;
        if (bInText)
        {
            // A text line that begins with a dot is the end or a stuffed line.
            if (strLine == ".")
                bInText = false;
            else if (!strLine.empty() && strLine[0] == '.')
                FUZZ_CHECK(strLine.size() >= 2 && strLine[1] == '.');
            continue;
        }
        FUZZ_CHECK(strLine.size() >= 5 && strLine[3] == ' ');
        for (int n = 0; n < 3; ++n)
            FUZZ_CHECK(strLine[n] >= '0' && strLine[n] <= '9');
        nLast = std::stoi(strLine.substr(0, 3));
        FUZZ_CHECK(nLast >= 100 && nLast < 600);
        bInText = IsTextCode(nLast);
    }
    FUZZ_CHECK(!bInText);
    return nLast;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize)
{
    CFakeSource source;
    DictServerText text;
    text.m_strServer = "ngdb fuzz";
    text.m_strMessageId = "<1.2@localhost>";
    CDictSession session(source, text);
    FUZZ_CHECK(CheckReply(session.Banner()) == 220);
    const std::vector<Part> vecParts = SplitParts(pData, nSize, 64);
    std::size_t nHeld = 0;  // bytes given and not yet answered, an upper bound of what the session may hold
    for (std::size_t nPart = 0; nPart < vecParts.size(); ++nPart)
    {
        const CExactBytes bytes(vecParts[nPart]);
        const bool bEndedBefore = session.Ended();
        session.Receive(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
        nHeld += bytes.Size();
        if (nPart + 1 == vecParts.size())
        {
            session.ReceiveEnd();
            ++nHeld;  // the end of the input ends the last line, counted with a line end it never had
        }
        FUZZ_CHECK(session.PendingBytes() <= nHeld);
        if (bEndedBefore)
            FUZZ_CHECK(!session.HasCommand());
        while (session.HasCommand())
        {
            std::string strReply;
            DictCommandRecord record;
            FUZZ_CHECK(session.AnswerNext(strReply, &record));
            FUZZ_CHECK(CheckReply(strReply) == record.m_nStatus);
            FUZZ_CHECK(record.m_strCommand.size() <= 203);
        }
        std::string strNone;
        FUZZ_CHECK(!session.AnswerNext(strNone, nullptr));
        FUZZ_CHECK(strNone.empty());
        // Nothing waits but the line being received, which fits the limit.
        FUZZ_CHECK(session.PendingBytes() < kDictLineLimit);
        nHeld = session.PendingBytes();
    }
    return 0;
}
