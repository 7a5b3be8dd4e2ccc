// The measures that near misses are found by: a capped edit distance and two phonetic codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// The base letter (A to Z) of a code page 1252 byte, upper or lower case; '\0' for
// a byte that is no letter.
char FoldedLetter(unsigned char c);

// The letters of a name folded to A to Z (accented letters to their base letter,
// '\xDF' to S), everything else left out; with bKeepBlanks, one blank where a blank or
// hyphen parts two words.
std::string FoldedLetters(const std::string& strName, bool bKeepBlanks);

// Calls fnCode with each six-digit Daitch-Mokotoff code (not NUL-terminated) of
// folded letters, repeats included, in no order: DaitchMokotoffCodes without its
// allocations, for building an index.
void ForEachDaitchMokotoffCode(const std::string& strLetters, const std::function<void(const char*)>& fnCode);
