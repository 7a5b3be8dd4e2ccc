// The colours of dialog boxes and message boxes: a thread hook that gives every
// new dialog-class window (#32770) the chosen background and text colour.
#pragma once

#include <windows.h>

// From now on, dialog-class windows created by this thread answer WM_CTLCOLORDLG,
// WM_CTLCOLORMSGBOX, WM_CTLCOLORSTATIC and WM_CTLCOLORBTN with a brush of clrBk
// and, for text, clrText on clrBk. Calling it again changes the colours.
void AfxEnableDialogColors(COLORREF clrBk, COLORREF clrText);
// Ends the hook and deletes the brush; boxes that are open keep the system's colours.
void AfxDisableDialogColors();
