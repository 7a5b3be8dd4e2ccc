// framework/: our own small application framework directly over the Win32 API
// (ANSI calls): application, document template, document, frame, view, dialog,
// controls, device contexts, run-time class records and message maps.
#pragma once

#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/DocTemplate.h"
#include "framework/Document.h"
#include "framework/FrameWnd.h"
#include "framework/Gdi.h"
#include "framework/MessageBox.h"
#include "framework/MessageMap.h"
#include "framework/View.h"
#include "framework/WinApp.h"
#include "framework/Wnd.h"
