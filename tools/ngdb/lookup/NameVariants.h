// How the spellings of one surname differ: a name's spelling skeleton, the same for the usual variants of a surname.
#pragma once

#include <string>
#include <vector>

// The letters of a code page 1252 name, A to Z, with the letters that the languages
// that use them write otherwise when they cannot be had transliterated: \xC4, \xD6,
// \xDC as AE, OE, UE, \xD8 and \x8C as OE, \xC6 as AE, \xDF as SS, \x8A (S caron)
// as SH, \x8E (Z caron) as ZH, \xDE as TH; any other accented letter as its base
// letter; apostrophes, hyphens and blanks left out.
std::string TransliteratedLetters(const std::string& strName);

// The spelling skeleton of a name's transliterated letters: the written differences that spellings of one surname show are taken
// out, so that the variants of a name mostly share it or stand one edit apart:
//   - transliterated vowels: AE, OE, UE as A, O, U (MUELLER and MÜLLER as MULLER);
//     AI as EI, Dutch IJ and Y as I (MEYER, MAIER, MEIJER as MEIER);
//   - letters of one sound: PH as F, CK and Q as K, C before A, O, U, L, R or at
//     the end as K, TZ as Z, DT as T, SZ as S, DG before E, I, Y, a consonant or at
//     the end as J, W as V, X as KS, SCH as SH, Dutch OUW as OW, Italian GI before
//     a vowel at the start as J, Hungarian GY at the end as DJ, Z between vowels as S;
//   - silent letters: an H after a consonant (TH, GH, KH, RH, DH), an H after a
//     vowel (COHEN and KOHN, GRAHAM and GRAEME), the first letter of KN, GN, WR,
//     PS, PF at the start, the GH of IGH at the end or before T, an E that ends the
//     name after a consonant or after I;
//   - doubled letters written once;
//   - Basque TX as CH;
//   - MAC at the start as MC, -SEN as -SON (-SSON, -SSEN alike after the doubled
//     letters), an F that ends the name after O or E as V (-OFF, -OW and -OV alike),
//     a final Z as S (-EZ and -ES).
// The apostrophes of O' and D' and the blanks between words are gone with the folding.
std::string SpellingSkeleton(const std::string& strLetters);

// The transliterated letters without each particle that may begin them (DA, DAS,
// DE, DEL, DELLA, DELLO, DI, DO, DOS, DU: DACOSTA as COSTA, DASILVA as SILVA and
// ILVA), when at least four letters follow it; none otherwise. Records write these
// particles with the name or leave them out.
std::vector<std::string> WithoutParticles(const std::string& strLetters);

// The transliterated letters with each prefix that records write before a surname or
// leave out put before them (O and D of O' and D', MAC and MC, the particles DA,
// DAS, DE, DEL, DELLA, DELLO, DI, DO, DOS, DU, LA, LE, VAN, VON, AP and ST), when
// they are at least four letters; none otherwise: BRIEN as OBRIEN, DONALD as
// MCDONALD and MACDONALD.
std::vector<std::string> WithPrefixes(const std::string& strLetters);

// The transliterated letters of each word of a name of several words (parted by
// blanks or hyphens) that a record may give alone: every word of at least four
// letters that is no such prefix (SPENCER-CHURCHILL: SPENCER and CHURCHILL). None
// for a name of one word, nor for a prefix and one word (LA ROSA), which
// WithPrefixes reaches from the word.
std::vector<std::string> SeparateWords(const std::string& strName);
