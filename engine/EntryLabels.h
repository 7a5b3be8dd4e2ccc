// Names database engine: the label sets that name the fields of a table's text lines.
#pragma once

#include "engine/TextFormat.h"

// One table's label set: kLabelCount labels of kLabelSize bytes.
using LabelSet = char[kLabelCount][kLabelSize];

// The label set of table nTable; a set of empty labels for a table without one.
const LabelSet& GetLabelSet(int nTable);

// Label nLabel (0-based; it names field nLabel + 1) of table nTable's label set.
// Kinds, told by the first character: "" = field not shown; "," = a comma label
// that continues the sentence; anything else = a heading on a line of its own.
// Returns "" for a table without a label set and for a label outside 0 to 19.
const char* GetEntryLabel(int nTable, int nLabel);
