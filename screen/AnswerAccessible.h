// screen/: the accessible object of the answer area (CAnswerArea): a static text
// whose name and value are the answer as composed (an "&" stays an "&"), read
// afresh at every call; everything else (place, parent, navigation, focus) is
// the system's standard object for the area's window.
#pragma once

#include <windows.h>

#include <oleacc.h>

// A new accessible object for the answer area hWnd, with one reference. It takes
// over the reference to pStandard (the system's object for the same window; may
// be null, then it answers only name, value, role and state). Null when out of memory.
IAccessible* NewAnswerAccessible(HWND hWnd, IAccessible* pStandard);
