// Keeper's questions to the index through the engine: the names under a prefix, and why a name is (not) found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A name listed by --prefix: its key without the padding, and its range.
struct PrefixName
{
    std::string m_strName;  // code page 1252
    int32_t m_nFirstRecord;
    int32_t m_nRecordCount;
};

// The names whose keys begin with strPrefix (code page 1252; upper-cased a to z as a
// key is), in key order, at most nLimit (0: all), by an in-order walk of the index
// from the prefix's position (CTreeIndex::SeekAtLeast, Next). False with a reason
// when the database cannot be opened; damage met on the way ends the list and is
// said in strReason with a true result.
bool ListPrefix(const std::string& strDb, const std::string& strPrefix, std::size_t nLimit,
                std::vector<PrefixName>& vecNames, std::string& strReason);

class CLookupSession;
// The same walk in a session that is open already (ngdb serve keeps one per
// database); damage met on the way ends the list and is said in strDamage.
void ListPrefixIn(CLookupSession& session, const std::string& strPrefix, std::size_t nLimit,
                  std::vector<PrefixName>& vecNames, std::string& strDamage);

// One node of a search path.
struct ExplainStep
{
    int32_t m_nOffset;
    int m_nKeyCount;                         // 0 when the node could not be used (damage)
    std::vector<std::string> m_vecCompared;  // the keys compared, in order (code page 1252)
    int m_nPosition;                         // first entry >= the key
    bool m_bMatch;
    int32_t m_nNext;  // the child link taken, -1 for none
};

// Everything explain shows about one name.
struct Explanation
{
    std::string m_strTyped;  // as given on the command line (UTF-8)
    std::string m_strName;   // code page 1252
    std::string m_strKey;    // the normalised key; empty when the name cannot be a key
    bool m_bFitsBox;         // at most 19 characters: the viewer's name box holds it
    bool m_bFitsKey;         // at most 23 characters after normalisation
    std::vector<ExplainStep> m_vecPath;
    bool m_bFound;
    int32_t m_nFirstRecord;
    int32_t m_nRecordCount;
    int32_t m_nRecordOffset;  // byte offset of the first record in nmean.cor, -1 when none
    int32_t m_nTextOffset;    // the record's text-line offset in nmean.ext, -1 when none
    std::string m_strRecordText;
    bool m_bVariant = false;   // the key is a variant of the record's name (another key)
    std::string m_strAnswer;   // the answer the viewer paints, when found (code page 1252)
    std::string m_strMessage;  // the engine's message on a miss
    bool m_bHasBefore;
    std::string m_strBefore;  // the key just before the name's position
    bool m_bHasAfter;
    std::string m_strAfter;                // the key just after it (after the name itself when found)
    std::vector<std::string> m_vecDamage;  // why the engine could not read on the way
};

// Looks strName (code page 1252) up as the viewer does and records the path and the
// neighbours. False with a reason when the database cannot be opened.
bool ExplainName(const std::string& strDb, const std::string& strTyped, const std::string& strName,
                 Explanation& explanation, std::string& strReason);

std::string ExplanationText(const Explanation& explanation);
std::string ExplanationJson(const Explanation& explanation);
