// Double Metaphone: a primary and an alternate code of at most four sounds for a name.
#pragma once

#include <string>

struct DoubleMetaphoneCode
{
    std::string m_strPrimary;    // e.g. "SM0" for SMITH ('0' is the sound of TH, 'X' of SH)
    std::string m_strAlternate;  // "XMT" for SMITH; the primary again when the name has one reading
};

// The codes of a name of letters A to Z (other characters are skipped: the caller
// folds accented letters to their base letters first). Both empty for a name
// without a letter. At most four sounds each, as the published rules keep.
DoubleMetaphoneCode DoubleMetaphone(const std::string& strLetters);
