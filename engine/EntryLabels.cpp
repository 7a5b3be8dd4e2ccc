// The label sets: table 1 shows its first field behind one comma label.
#include "engine/EntryLabels.h"

#include "engine/TableFiles.h"

namespace
{
// Table 1, "nmean": one comma label, the other 19 empty.
const LabelSet g_aszNamesLabels = {
    ", is thought to have been derived from: ",
};
const LabelSet g_aszNoLabels = {};
}  // namespace

const LabelSet& GetLabelSet(int nTable)
{
    return nTable == kNamesTable ? g_aszNamesLabels : g_aszNoLabels;
}

const char* GetEntryLabel(int nTable, int nLabel)
{
    if (nLabel < 0 || nLabel >= kLabelCount)
        return "";
    return GetLabelSet(nTable)[nLabel];
}
