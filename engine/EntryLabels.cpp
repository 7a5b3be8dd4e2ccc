// The label sets: table 1 shows its first field behind one comma label.
#include "EntryLabels.h"

#include "TableFiles.h"
#include "TextFormat.h"

namespace
{
// Table 1, "nmean": one comma label, the other 19 empty.
const char g_aszNamesLabels[kLabelCount][kLabelSize] = {
    ", is thought to have been derived from: ",
};
}  // namespace

const char* GetEntryLabel(int nTable, int nLabel)
{
    if (nLabel < 0 || nLabel >= kLabelCount)
        return "";
    if (nTable == kNamesTable)
        return g_aszNamesLabels[nLabel];
    return "";
}
