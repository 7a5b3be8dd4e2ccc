// Scripting of the native platform stand-in: answers for message boxes and what was shown.
#pragma once

#if defined(_WIN32)
#error "PlatformScript.h belongs to the native build only"
#endif

#include <string>
#include <vector>

// One message box that the native stand-in showed (only when no route is installed).
struct ShownMessageBox
{
    std::string m_strText;
    unsigned m_nStyle;
};

// Queues the answer for the next message box; queued answers are used in order.
// With no answer queued the stand-in answers as ConsoleMessageBox does (and
// writes the text to stderr), so a command-line tool never waits.
void QueueMessageBoxAnswer(int nAnswer);

// Every message box shown since the last ResetPlatformScript, in order.
const std::vector<ShownMessageBox>& GetShownMessageBoxes();

// Forgets queued answers and shown message boxes; the error mode becomes 0
// (ResetScriptedErrorMode, base/PlatformScript.h).
void ResetPlatformScript();
