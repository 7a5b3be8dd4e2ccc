// What the viewer can hold and how it words an answer: the limits a source line must respect.
#pragma once

#include <cstddef>

#include "engine/EntryText.h"  // kAnswerLead, "The name, ", and kAnswerTextSize

// The viewer paints kAnswerLead, the name in capitals, then the composed entry text, in
// kAnswerTextSize bytes: at most 4999 characters.
constexpr std::size_t kMaxAnswerLength = kAnswerTextSize - 1;

// Length of the composed text of table 1 for a line whose first field has
// nFirstFieldLength bytes and nFieldCount fields in all: label 0, a space, the
// field, and CR LF CR LF when more fields follow.
std::size_t ComposedTextLength(std::size_t nFirstFieldLength, std::size_t nFieldCount);
