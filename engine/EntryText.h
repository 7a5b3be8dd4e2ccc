// Names database engine: composing an explanation text from a text line and a label set.
#pragma once

#include "engine/EntryLabels.h"

#include <cstddef>

// The viewer's answer: this lead, the stored name, then the composed entry text, held
// in kAnswerTextSize bytes (at most kAnswerTextSize - 1 characters and a NUL).
constexpr const char* kAnswerLead = "The name, ";
constexpr std::size_t kAnswerTextSize = 5000;

// Writes the text of one ".ext" line (NUL-terminated, as CDbTable::ReadLine gives it)
// under the label set into pszText of nSize bytes, always NUL-terminated:
// - an empty label leaves its field out, and so does a comma label whose field
//   begins with a space;
// - a comma label is followed by a space and runs on; a heading ends with CR LF;
// - after a field, CR LF CR LF when more of the line follows and the next label is
//   not a comma label.
// Fields beyond the 20th have no label and are left out. A text that does not fit
// is cut at nSize - 1 characters. Never reads beyond the line's NUL.
void ComposeLineText(const char* pszLine, const LabelSet& labels, char* pszText, std::size_t nSize);
