// screen/: what the search view tells the user around a lookup: the message box of its outcome,
// the data-disc prompt, and the query's refusal of a name.
#pragma once

#include "engine/LookupOutcome.h"
#include "settings/DataDisc.h"

class CViewerHost;

// Shows the message box of outcome (the words of LookupOutcomeMessage; none for a
// hit, a declined disc or no table) in the application's message box, with an OK
// button and the exclamation icon. After "wrong file format!" has been closed, the
// program ends with status 1 through pHost (without a host nothing ends). The box
// is modal and its view may be destroyed meanwhile: the caller hands its host in
// and afterwards touches its view only when it still lives.
void ShowLookupOutcome(LookupOutcome outcome, const CViewerHost* pHost);

// "query error: <message>.\n" in the application's message box, OK button (the
// box adds the exclamation icon).
void ShowQueryError(const char* pszMessage);

// The viewer's data-disc prompt: kInsertDiscPrompt in the application's message
// box, OK and Cancel, the exclamation icon; answers the button chosen.
DiscPrompt ViewerDiscPrompt();
