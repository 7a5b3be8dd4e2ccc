// The search view's message boxes around a lookup, and the end after an index that is not an index.
#include "screen/LookupMessages.h"

#include "engine/Query.h"
#include "framework/MessageBox.h"
#include "screen/ViewerHost.h"

namespace
{
int AskForDataDisc(void*)
{
    return AfxMessageBox(kInsertDiscPrompt, MB_OKCANCEL | MB_ICONEXCLAMATION);
}
}  // namespace

void ShowLookupOutcome(LookupOutcome outcome, const CViewerHost* pHost)
{
    const char* pszMessage = LookupOutcomeMessage(outcome);
    if (pszMessage == nullptr)
        return;
    AfxMessageBox(pszMessage, MB_OK | MB_ICONEXCLAMATION);
    if (outcome == LookupOutcome::WrongFormat && pHost != nullptr)
        pHost->EndProgram(1);
}

void ShowQueryError(const char* pszMessage)
{
    char szText[kQueryErrorSize];
    CQuery::FormatError(pszMessage, szText, sizeof szText);
    AfxMessageBox(szText, MB_OK);
}

DiscPrompt ViewerDiscPrompt()
{
    return DiscPrompt{&AskForDataDisc, nullptr};
}
