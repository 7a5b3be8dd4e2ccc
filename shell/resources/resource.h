// shell/resources/: the ids of the program's resources, commands and controls.
// The backdrop bitmap is a named resource, "IDB_BACKDROP": that name must never
// be defined here, or the resource script would turn it into a number.
#pragma once

// Resources of the main frame (menu, accelerator table, icon) and the About box.
#define IDR_MAINFRAME 2
#define IDD_ABOUTBOX 100

// Strings.
#define IDS_APP_TITLE 57344

// Standard commands of menu 2 and accelerator table 2.
#define ID_FILE_NEW 57600
#define ID_FILE_OPEN 57601
#define ID_FILE_SAVE 57603
#define ID_EDIT_COPY 57634
#define ID_EDIT_CUT 57635
#define ID_EDIT_PASTE 57637
#define ID_EDIT_UNDO 57643
#define ID_APP_ABOUT 57664
#define ID_APP_EXIT 57665
#define ID_NEXT_PANE 57680
#define ID_PREV_PANE 57681

// The search screen's controls have their ids in screen/ControlIds.h.

// Static controls that are never addressed.
#define IDC_STATIC (-1)
