// screen/: the ids of the search screen's controls. The Search button has the
// dialog manager's default-button id, so that Enter in the name box runs Search.
// The program's resources (shell/resources/resource.h) never use these numbers
// for their commands.
#pragma once

#define IDC_SEARCH_BUTTON 1
#define IDC_CLEAR_BUTTON 101
#define IDC_HELP_BUTTON 102
#define IDC_QUIT_BUTTON 103
#define IDC_NAME_BOX 108
// The answer rectangle's window (screen/AnswerArea.h): no tab stop, never drawn.
#define IDC_ANSWER_AREA 109
// The answer's context menu: its one item.
#define IDM_COPY_ANSWER 110
