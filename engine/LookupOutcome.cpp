// The words of a lookup's outcomes.
#include "engine/LookupOutcome.h"

#include "engine/DbTable.h"
#include "engine/EngineContext.h"
#include "engine/TreeIndex.h"

// Picks the fixed message for a lookup outcome by a plain switch that keeps no state, so callers
// must test for nullptr before showing the result.
const char* LookupOutcomeMessage(LookupOutcome outcome)
{
    // With no default label, compilers that warn about unhandled enumerators can point out a newly
    // added outcome, which would otherwise fall through to nullptr.
    switch (outcome)
    {
        case LookupOutcome::NotFound:
            return kNameNotFoundMessage;
        case LookupOutcome::TextFileMissing:
            return kTextFileMessage;
        case LookupOutcome::RecordFileMissing:
            return kRecordFileMessage;
        case LookupOutcome::WrongFormat:
            return kWrongFormatMessage;
        case LookupOutcome::Busy:
            return kDatabaseBusyMessage;
        case LookupOutcome::Found:
        case LookupOutcome::DiscDeclined:
        case LookupOutcome::NoTable:
            break;
    }
    return nullptr;
}
