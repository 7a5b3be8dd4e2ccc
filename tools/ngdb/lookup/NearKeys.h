// The keys of a database build offered to a near-miss index: a walk of its index, each key with its entry.
#pragma once

#include "engine/EngineContext.h"

class CNearIndex;
class CTreeIndex;

// Adds every key of the index to the near index, in key order (the caller files
// them with Finish when it asks for many suggestions, or searches them unfiled).
// Each key's entry is its first record; a key whose first record holds another
// name (a variant the keepers declared) is added with that name, read through the
// record file's image (pRecordImage; without it, every key counts as a name). The
// walk stops at damage, with the keys read until then.
void FillNearIndex(CTreeIndex& index, const ByteSpan* pRecordImage, CNearIndex& nearIndex);
