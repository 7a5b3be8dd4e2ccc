// AfxMessageBox: the application's message box (caption the application title,
// owner the main window, the exclamation icon when none is named), with a seam
// through which tests answer it.
#pragma once

#include <windows.h>

// Shows a message box and returns the answer; MessageBoxA by default.
using AfxMessageBoxHandler = int (*)(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType, HWND hWndOwner);

// Installs the handler that shows every AfxMessageBox; null restores MessageBoxA.
// Returns the handler that was installed.
AfxMessageBoxHandler AfxSetMessageBoxHandler(AfxMessageBoxHandler pfnHandler);

// The style AfxMessageBox shows: nType with MB_ICONEXCLAMATION added when it names
// no icon and its buttons are OK, OK and Cancel, Yes and No, or Yes, No and Cancel.
UINT AfxMessageBoxStyle(UINT nType);

// Shows lpszText with the application title as caption and the main window as
// owner; returns the answer (IDOK, IDCANCEL, ...). nIDHelp is accepted and not
// used: no message box of the program offers help.
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
