// ListPrefix and ExplainName: walks and observed searches of the engine's own CTreeIndex.
#include "tools/ngdb/inspect/KeeperQueries.h"

#include "base/Cp1252.h"
#include "engine/DbTable.h"
#include "engine/IndexFormat.h"
#include "engine/RecordFormat.h"
#include "engine/TreeIndex.h"
#include "tools/ngdb/builder/SourceReader.h"
#include "tools/ngdb/lookup/DbLookup.h"
#include "tools/ngdb/lookup/LookupOutput.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace
{
constexpr std::size_t kBoxLength = 19;  // characters the viewer's name box passes on

// Removes the padding at the end only: spaces inside or before the name stay, and a key of nothing
// but spaces becomes empty.
std::string Trimmed(const char* pszKey)
{
    std::string strKey = pszKey;
    while (!strKey.empty() && strKey.back() == ' ')
        strKey.pop_back();
    return strKey;
}

std::string KeeperUtf8(const std::string& strCp1252)
{
    return Cp1252ToUtf8(strCp1252.data(), strCp1252.size());
}

// A key for a message: quoted UTF-8, its padding kept visible by the quotes.
std::string QuotedKey(const std::string& strKey)
{
    return "\"" + KeeperUtf8(strKey) + "\"";
}

// Gives two upper-case digits per byte with a space between bytes, so "AB " becomes "41 42 20" and
// padding can be counted.
std::string HexBytes(const std::string& strBytes)
{
    std::string strOut;
    // The bytes are taken as unsigned: a signed 0xE9 would widen to FFFFFFE9 and be cut to "FFF"
    // by the four-byte buffer.
    for (unsigned char c : strBytes)
    {
        char szByte[4];
        std::snprintf(szByte, sizeof(szByte), "%02X", static_cast<unsigned>(c));
        if (!strOut.empty())
            strOut += ' ';
        strOut += szByte;
    }
    return strOut;
}

// Called by CTreeIndex::Search as it goes down the tree. pUser must be the vector of steps that
// ExplainName hands over. The compared keys are copied into strings, so the recorded path does not
// depend on the node after the call.
void ObserveStep(void* pUser, const SearchStep& step)
{
    std::vector<ExplainStep>& vecPath = *static_cast<std::vector<ExplainStep>*>(pUser);
    ExplainStep explained;
    explained.m_nOffset = step.m_nOffset;
    // A step without a node is still recorded, with a count of 0; ExplanationText takes that 0 as
    // the sign of a node that could not be read.
    explained.m_nKeyCount = step.m_pNode != nullptr ? step.m_pNode->m_nKeyCount : 0;
    explained.m_nPosition = step.m_nPosition;
    explained.m_bMatch = step.m_bMatch;
    explained.m_nNext = step.m_nNext;
    if (step.m_pNode != nullptr)
    {
        // Both the number of comparisons and each entry's index are bounded before use, so neither
        // the array of the step nor that of the node is read past its end.
        for (int i = 0; i < step.m_nCompared && i < kMaxNodeKeys; ++i)
        {
            const int nEntry = step.m_anCompared[i];
            if (nEntry >= 0 && nEntry < step.m_pNode->m_nKeyCount)
                explained.m_vecCompared.push_back(step.m_pNode->m_aEntries[nEntry].m_szKey);
        }
    }
    vecPath.push_back(explained);
}
}  // namespace

bool ListPrefix(const std::string& strDb, const std::string& strPrefix, std::size_t nLimit,
                std::vector<PrefixName>& vecNames, std::string& strReason)
{
    CLookupSession session;
    if (!session.Open(strDb, strReason))
    {
        strReason = "cannot open the database: " + strReason;
        return false;
    }
    // The walk clears strReason before it starts, so text in it beside a true result speaks of
    // damage, not of a failed open.
    ListPrefixIn(session, strPrefix, nLimit, vecNames, strReason);
    return true;
}

// Names are appended to vecNames, which is not cleared, and nLimit is compared with its whole
// size: with a limit of 10 and 4 names already there, at most 6 more are added. Pass an empty
// vector to have the limit count this walk alone.
void ListPrefixIn(CLookupSession& session, const std::string& strPrefix, std::size_t nLimit,
                  std::vector<PrefixName>& vecNames, std::string& strDamage)
{
    strDamage.clear();
    CTreeIndex* pIndex = session.Index();
    // Only the copy is cut. The length test below looks at the uncut strPrefix, since a cut prefix
    // would list names that do not begin with the whole of it.
    std::string strKeyPrefix = strPrefix.substr(0, kMaxKeyLength);
    for (char& c : strKeyPrefix)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (pIndex == nullptr || strPrefix.size() > kMaxKeyLength)
        return;  // no index, or no key can begin with so long a prefix
    CIndexCursor cursor;
    // Keys that share a prefix stand together in key order, so the walk starts at the first key
    // not below the prefix and ends at the first that does not match. For "AB" it lists ABEL and
    // ABLE and stops at ACE. An empty prefix compares no characters, so no key ends the walk.
    for (bool bAt = pIndex->SeekAtLeast(strKeyPrefix.c_str(), cursor); bAt; bAt = pIndex->Next(cursor))
    {
        const IndexEntry& entry = cursor.Entry();
        if (std::strncmp(entry.m_szKey, strKeyPrefix.c_str(), strKeyPrefix.size()) != 0)
            break;  // past the keys that begin with the prefix
        vecNames.push_back(PrefixName{Trimmed(entry.m_szKey), entry.m_nFirstRecord, entry.m_nRecordCount});
        if (nLimit != 0 && vecNames.size() >= nLimit)
            break;
    }
    // Taking the reports also empties the session's list, so the next question in a session that
    // stays open does not repeat them.
    for (const std::string& strReason : session.TakeDamage())
        strDamage += (strDamage.empty() ? "" : "; ") + strReason;
}

// Makes the key, asks the session for the viewer's answer, then searches again with ObserveStep to
// record the path, and finally fetches the neighbours and the first record. A miss, or a name that
// cannot be a key, is a result too and returns true.
bool ExplainName(const std::string& strDb, const std::string& strTyped, const std::string& strName,
                 Explanation& explanation, std::string& strReason)
{
    // Everything is reset first, so an Explanation used before keeps nothing of the last name, and
    // each early return below leaves "not found" and offsets of -1.
    explanation = Explanation{};
    explanation.m_strTyped = strTyped;
    explanation.m_strName = strName;
    explanation.m_bFitsBox = strName.size() <= kBoxLength;
    explanation.m_bFitsKey = false;
    explanation.m_bFound = false;
    explanation.m_nFirstRecord = kNoOffset;
    explanation.m_nRecordCount = 0;
    explanation.m_nRecordOffset = kNoOffset;
    explanation.m_nTextOffset = kNoOffset;
    explanation.m_bHasBefore = false;
    explanation.m_bHasAfter = false;

    CLookupSession session;
    if (!session.Open(strDb, strReason))
    {
        strReason = "cannot open the database: " + strReason;
        return false;
    }
    // The key as CDbTable::Lookup makes it.
    if (!strName.empty() && strName.size() <= kMaxKeyLength && strName.find('\0') == std::string::npos)
    {
        // The zero fill ends the name, as memcpy brings no NUL of its own. A name with a NUL
        // inside was turned away above because the key is handled as a C string and would end
        // there.
        char szKey[kIndexKeySize + 8] = {};
        std::memcpy(szKey, strName.data(), strName.size());
        NormalizeKey(szKey);
        explanation.m_strKey = szKey;
        explanation.m_bFitsKey = explanation.m_strKey.size() <= kMaxKeyLength;
    }
    if (!explanation.m_bFitsKey)
    {
        explanation.m_strMessage =
            strName.empty() ? "an empty name has no key" : "the name is longer than a key's 23 characters";
        return true;
    }

    // The viewer's answer first (the lookup opens the table), then the observed search.
    const LookupAnswer answer = session.Lookup(strName, false);
    explanation.m_strAnswer = answer.m_strAnswer;
    explanation.m_strMessage = answer.m_strMessage;
    explanation.m_vecDamage = answer.m_vecDamage;
    CTreeIndex* pIndex = session.Index();
    // Without an index there is no path and there are no neighbours, but the message and damage of
    // the lookup are kept.
    if (pIndex == nullptr)
        return true;
    IndexEntry key;
    std::memset(&key, 0, sizeof(key));
    std::memcpy(key.m_szKey, explanation.m_strKey.c_str(), explanation.m_strKey.size() + 1);
    pIndex->Search(key, explanation.m_nFirstRecord, explanation.m_nRecordCount, ObserveStep,
                   &explanation.m_vecPath);
    // Found is what the viewer would show, not what the search met. A key can be in the index
    // while its range yields no record: the path then ends in "found" and the answer is still a
    // miss.
    explanation.m_bFound = answer.m_bFound;

    IndexEntry before;
    if (pIndex->FindBefore(explanation.m_strKey.c_str(), before))
    {
        explanation.m_bHasBefore = true;
        explanation.m_strBefore = before.m_szKey;
    }
    CIndexCursor cursor;
    // The seek stops on the key itself when the index holds it, so one more step is needed to
    // reach its neighbour. With ADAM, BELL and COLE, padding aside, BELL is stepped over to give
    // COLE, while BECK lands on BELL and stays there.
    bool bAt = pIndex->SeekAtLeast(explanation.m_strKey.c_str(), cursor);
    if (bAt && explanation.m_strKey == cursor.Entry().m_szKey)
        bAt = pIndex->Next(cursor);
    if (bAt)
    {
        explanation.m_bHasAfter = true;
        explanation.m_strAfter = cursor.Entry().m_szKey;
    }

    // The first record and its text line, as the result list loads them.
    CDbTable* pTable = session.Table();
    // A negative first record or an empty range names no record to fetch; the offsets then stay -1
    // and the text output leaves the record out.
    if (pTable != nullptr && explanation.m_nFirstRecord >= 0 && explanation.m_nRecordCount > 0)
    {
        pTable->FetchRecord(explanation.m_nFirstRecord);
        // The position is computed in 64 bits and held at INT32_MAX: 2200000000 would otherwise
        // wrap to a negative number, which ExplanationText reads as no record.
        explanation.m_nRecordOffset = static_cast<int32_t>(std::min<int64_t>(
            RecordPosition(explanation.m_nFirstRecord, pTable->GetRecordTextSize()), INT32_MAX));
        explanation.m_nTextOffset = pTable->GetCurrentTextOffset();
        explanation.m_strRecordText = pTable->GetCurrentRecordText();
        // A key that its first record's name does not give is a variant of that name.
        char szNameKey[kIndexKeySize];
        const std::string& strText = explanation.m_strRecordText;
        // A text longer than a key is not turned into one, and m_bVariant then stays false.
        if (strText.size() <= kMaxKeyLength)
        {
            MakeNameKey(reinterpret_cast<const unsigned char*>(strText.data()), strText.size(), szNameKey);
            explanation.m_bVariant = explanation.m_strKey != szNameKey;
        }
    }
    // Added to the lookup's damage instead of replacing it. Lookup has already taken its own
    // reports, so these come from the observed search, the neighbours and the record.
    for (const std::string& strDamage : session.TakeDamage())
        explanation.m_vecDamage.push_back(strDamage);
    return true;
}

// Builds the report from the Explanation alone, without touching the database. Lines for the path,
// range, record, variant and damage appear only when there is something to say; negative numbers
// mark what is absent.
std::string ExplanationText(const Explanation& e)
{
    std::string strOut;
    // The count comes from the code page 1252 name, one byte to a character; the typed UTF-8 text
    // would count an accented letter as two.
    strOut += "name:      " + e.m_strTyped + " (" + std::to_string(e.m_strName.size()) + " characters)\n";
    if (e.m_strKey.empty())
        strOut += "key:       none: " + e.m_strMessage + "\n";
    else
        strOut += "key:       " + QuotedKey(e.m_strKey) + " (" + std::to_string(e.m_strKey.size()) +
                  " bytes: " + HexBytes(e.m_strKey) + ")\n";
    strOut += std::string("viewer:    ") +
              (e.m_bFitsBox ? "the name box holds it (at most 19 characters)"
                            : "the name box holds only its first 19 characters") +
              "; " + (e.m_bFitsKey ? "a key holds it (at most 23)" : "no key holds it (more than 23)") + "\n";
    // A key with no steps still gets the heading and the "no node" line; a name without a key gets
    // neither.
    if (!e.m_vecPath.empty() || !e.m_strKey.empty())
    {
        strOut += "path:\n";
        if (e.m_vecPath.empty())
            strOut += "  (no node: the index holds no keys)\n";
        for (const ExplainStep& step : e.m_vecPath)
        {
            strOut += "  node at " + std::to_string(step.m_nOffset);
            if (step.m_nKeyCount == 0)
            {
                strOut += ": cannot be read (damaged): the search ends\n";
                continue;
            }
            strOut += " (" + std::to_string(step.m_nKeyCount) + " keys): compared";
            for (const std::string& strKey : step.m_vecCompared)
                strOut += " " + QuotedKey(Trimmed(strKey.c_str()));
            // The position means two things: on a match it is the equal entry, otherwise the child
            // to follow. A key above entries 0 and 1 but below entry 2 has position 2 and goes
            // down through child 2.
            if (step.m_bMatch)
                strOut += "; equal to entry " + std::to_string(step.m_nPosition) + ": found\n";
            else if (step.m_nNext == kNoOffset)
                strOut += "; child " + std::to_string(step.m_nPosition) + " is none: not found\n";
            else
                strOut += "; child " + std::to_string(step.m_nPosition) + " -> node at " +
                          std::to_string(step.m_nNext) + "\n";
        }
    }
    // The last record is counted in 64 bits, as the sum could pass the int32_t range in a damaged
    // index. First record 120 with a count of 3 prints "120 to 122 (3)".
    if (e.m_nFirstRecord >= 0)
        strOut += "range:     records " + std::to_string(e.m_nFirstRecord) + " to " +
                  std::to_string(static_cast<int64_t>(e.m_nFirstRecord) + e.m_nRecordCount - 1) + " (" +
                  std::to_string(e.m_nRecordCount) + ")\n";
    if (e.m_nRecordOffset >= 0)
        strOut += "record:    " + std::to_string(e.m_nFirstRecord) + " at byte " +
                  std::to_string(e.m_nRecordOffset) + " of nmean.cor: " + QuotedKey(e.m_strRecordText) +
                  ", its line at byte " + std::to_string(e.m_nTextOffset) + " of nmean.ext\n";
    if (e.m_bVariant)
        strOut += "variant:   of " + KeeperUtf8(e.m_strRecordText) + ", whose records it finds\n";
    strOut +=
        "before:    " + (e.m_bHasBefore ? QuotedKey(Trimmed(e.m_strBefore.c_str())) : std::string("(none)")) +
        "\n";
    strOut +=
        "after:     " + (e.m_bHasAfter ? QuotedKey(Trimmed(e.m_strAfter.c_str())) : std::string("(none)")) +
        "\n";
    for (const std::string& strDamage : e.m_vecDamage)
        strOut += "damage:    " + strDamage + "\n";
    strOut += "answer:    " + (e.m_bFound ? AnswerLine(e.m_strAnswer, false) : e.m_strMessage) + "\n";
    return strOut;
}

// Carries the same facts as ExplanationText for a program to read. Keys keep their padding here,
// absent texts become null, and absent offsets stay -1.
std::string ExplanationJson(const Explanation& e)
{
    nlohmann::ordered_json path = nlohmann::ordered_json::array();
    for (const ExplainStep& step : e.m_vecPath)
    {
        nlohmann::ordered_json compared = nlohmann::ordered_json::array();
        for (const std::string& strKey : step.m_vecCompared)
            compared.push_back(KeeperUtf8(strKey));
        // A braced list of pairs that each begin with a string becomes a JSON object, and
        // ordered_json keeps its members in the order written.
        path.push_back({{"offset", step.m_nOffset},
                        {"keys", step.m_nKeyCount},
                        {"compared", compared},
                        {"position", step.m_nPosition},
                        {"match", step.m_bMatch},
                        {"next", step.m_nNext}});
    }
    nlohmann::ordered_json object = {
        {"name", e.m_strTyped},
        {"key", e.m_strKey.empty() ? nlohmann::ordered_json(nullptr)
                                   : nlohmann::ordered_json(KeeperUtf8(e.m_strKey))},
        {"key_bytes", HexBytes(e.m_strKey)},
        {"fits_box", e.m_bFitsBox},
        {"fits_key", e.m_bFitsKey},
        {"path", path},
        {"found", e.m_bFound},
        {"first_record", e.m_nFirstRecord},
        {"record_count", e.m_nRecordCount},
        {"record_offset", e.m_nRecordOffset},
        {"text_offset", e.m_nTextOffset},
        {"variant_of", e.m_bVariant ? nlohmann::ordered_json(KeeperUtf8(e.m_strRecordText))
                                    : nlohmann::ordered_json(nullptr)},
        {"before", e.m_bHasBefore ? nlohmann::ordered_json(KeeperUtf8(e.m_strBefore))
                                  : nlohmann::ordered_json(nullptr)},
        {"after",
         e.m_bHasAfter ? nlohmann::ordered_json(KeeperUtf8(e.m_strAfter)) : nlohmann::ordered_json(nullptr)},
        {"answer", e.m_bFound ? nlohmann::ordered_json(AnswerLine(e.m_strAnswer, false))
                              : nlohmann::ordered_json(nullptr)},
        {"message", e.m_strMessage},
        {"damage", e.m_vecDamage},
    };
    // An indent of -1 puts the object on one line, and non-ASCII characters are written as UTF-8.
    // The replace handler matters for text such as the typed name: bytes that are not valid UTF-8
    // become replacement characters, where the default handler would throw.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
