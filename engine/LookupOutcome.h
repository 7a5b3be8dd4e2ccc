// Names database engine: LookupOutcome, what one lookup came to, for its caller to put before the user.
#pragma once

// What CDbTable::Lookup came to. The engine shows nothing and ends nothing: the
// viewer turns each outcome into its message box (LookupOutcomeMessage), and
// ends the program after WrongFormat's; a tool says the same words its own way.
enum class LookupOutcome
{
    Found,              // the index gave the name a range; the list holds its first record, if any
    NotFound,           // the index holds no such key (nor can it: a key longer than 23 characters)
    DiscDeclined,       // the user gave up at the data-disc prompt: nothing more to say
    NoTable,            // the query names no table, or there is no result list: nothing to say
    TextFileMissing,    // ".ext" cannot be opened (or the folder is unusable)
    RecordFileMissing,  // ".cor" cannot be opened
    WrongFormat,        // ".tre" is there but is not an index
    Busy,               // every attempt of the open met a swap, and nobody could be asked for the disc
};

// The words the viewer shows for outcome: "Name not found.", "ext", "cor",
// "wrong file format!", kDatabaseBusyMessage; nullptr for the outcomes that say
// nothing (Found, DiscDeclined, NoTable).
const char* LookupOutcomeMessage(LookupOutcome outcome);
