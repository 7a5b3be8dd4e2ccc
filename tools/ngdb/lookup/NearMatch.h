// Near misses for a name that is not found: names within two edits, then names that sound alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A name in its comparable form: the key's characters (upper case, code page 1252)
// without the padding that short keys carry. At most 23 characters.
std::string ComparableName(const char* pszName, std::size_t nLength);

// Optimal string alignment distance between two names, where the exchange of two
// neighbouring characters counts as one edit, capped: any distance above nLimit
// (at most 2) gives nLimit + 1. Names of at most 23 characters.
int BoundedEditDistance(const std::string& strLeft, const std::string& strRight, int nLimit);

// American Soundex of a name ("ROBERT" -> "R163"): letters only (accented letters
// count as their base letter), H and W do not separate letters of the same code.
// Empty for a name without a letter.
std::string AmericanSoundex(const std::string& strName);

// Daitch-Mokotoff Soundex of a name: every six-digit code the name can have (a
// letter group such as CH or RZ that is spoken two ways gives two codes), sorted,
// without repeats. Empty for a name without a letter.
std::vector<std::string> DaitchMokotoffCodes(const std::string& strName);

// What --near found for one name, best first.
struct NearMiss
{
    std::string m_strName;  // the stored name (code page 1252)
    int m_nDistance;        // 1 or 2 edits; 3 for a name that only sounds alike
};

// Ranks the names of a database against the comparable form of a typed name.
// Candidates come in key order, each name once.
class CNearFinder
{
public:
    CNearFinder(const std::string& strComparable, std::size_t nLimit);

    // Offers one stored name (code page 1252, as the record holds it).
    void Offer(const char* pszName, std::size_t nLength);

    // The suggestions: those within one edit, then two, then the sound-alikes
    // (same American Soundex or a shared Daitch-Mokotoff code), each group in key
    // order, at most the limit in all.
    std::vector<NearMiss> Result() const;

private:
    std::string m_strQuery;
    std::size_t m_nLimit;
    uint64_t m_nQueryMask;
    std::string m_strSoundex;
    std::vector<std::string> m_vecCodes;
    char m_cFirstFolded;
    std::vector<NearMiss> m_avecByRank[3];  // distance 1, distance 2, sound-alike
};
