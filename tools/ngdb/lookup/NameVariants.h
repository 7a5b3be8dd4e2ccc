// How the spellings of one surname differ: a name's spelling skeleton, the same for the usual variants of a surname.
#pragma once

#include <string>

// The spelling skeleton of a name's folded letters (FoldedLetters, without
// blanks): the written differences that spellings of one surname show are taken
// out, so that the variants of a name mostly share it or stand one edit apart:
//   - transliterated vowels: AE, OE, UE as A, O, U (MUELLER and MÜLLER as MULLER);
//     AI as EI, Dutch IJ and Y as I (MEYER, MAIER, MEIJER as MEIER);
//   - letters of one sound: PH as F, CK and Q as K, C before A, O, U, L, R or at
//     the end as K, TZ as Z, DT as T, SZ as S, W as V, X as KS, SCH as SH;
//   - silent letters: an H after a consonant (TH, GH, KH, RH, DH), an H that ends
//     the name after a vowel, the first letter of KN, GN, WR, PS at the start, an E
//     that ends the name after a consonant;
//   - doubled letters written once;
//   - MAC at the start as MC, -SEN as -SON (-SSON, -SSEN alike after the doubled
//     letters), an F that ends the name after O or E as V (-OFF, -OW and -OV alike),
//     a final Z as S (-EZ and -ES).
// The apostrophes of O' and D' and the blanks between words are gone with the folding.
std::string SpellingSkeleton(const std::string& strLetters);
