// base: what tests see of the POSIX stand-ins of the platform seam: the error mode.
#pragma once

#if defined(_WIN32)
#error "PlatformScript.h belongs to the POSIX build only"
#endif

// The error mode now in force, and the mode that was in force during the most
// recent PlatformOpenFile or PlatformReadFileStart (so a test can see the mode
// during a probe).
unsigned GetScriptedErrorMode();
unsigned GetErrorModeAtLastOpen();

// The error mode becomes 0 again.
void ResetScriptedErrorMode();
