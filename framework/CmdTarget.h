// Message maps as data: the table types, and CCmdTarget, the base of every class
// that receives messages or commands (application, document, windows).
#pragma once

#include <windows.h>

#include <cstddef>

#include "framework/Object.h"

class CCmdTarget;

// Calls one handler: cracks wParam and lParam into the handler's arguments and
// turns its result into the message result. Made by MapMessage / MapCommand
// (framework/MessageMap.h) from the handler's signature.
using MessageThunk = LRESULT (*)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam);

// One row of a class's table: a message, for WM_COMMAND the command or control
// id (0 for every other message), and the handler.
struct MessageEntry
{
    UINT nMessage;
    UINT nCommandId;
    MessageThunk pfnHandler;
};

// A class's table and the table of its base class, which is searched after it.
struct MessageMap
{
    const MessageMap* pBaseMap;
    const MessageEntry* pEntries;
    std::size_t nCount;
};

// A class's map from its own entries and its base class's map.
template <std::size_t N>
constexpr MessageMap MakeMessageMap(const MessageMap* pBaseMap, const MessageEntry (&entries)[N])
{
    return MessageMap{pBaseMap, entries, N};
}

// Inside a class declaration: the class's table, its map and GetMessageMap. The
// .cpp defines both, e.g.
//   const MessageEntry CMainFrame::s_messageEntries[] = {
//       MapMessage<WM_CREATE, &CMainFrame::OnCreate>(),
//   };
//   const MessageMap CMainFrame::s_messageMap =
//       MakeMessageMap(&CFrameWnd::s_messageMap, s_messageEntries);
// A class with no entries of its own leaves s_messageEntries undefined and writes
//   const MessageMap CAboutDlg::s_messageMap = {&CDialog::s_messageMap, nullptr, 0};
#define NG_DECLARE_MESSAGE_MAP()                                                                             \
public:                                                                                                      \
    static const MessageEntry s_messageEntries[];                                                            \
    static const MessageMap s_messageMap;                                                                    \
    const MessageMap* GetMessageMap() const override                                                         \
    {                                                                                                        \
        return &s_messageMap;                                                                                \
    }

// The first entry for nMessage (and, for WM_COMMAND, nCommandId) in pMap or the
// maps it chains to, most derived first; null when there is none.
const MessageEntry* FindMessageEntry(const MessageMap* pMap, UINT nMessage, UINT nCommandId);

class CCmdTarget : public CObject
{
public:
    static const MessageMap s_messageMap;  // empty; the end of every chain
    virtual const MessageMap* GetMessageMap() const { return &s_messageMap; }

    // Runs the handler of command nId from this object's map. Returns false when
    // the map has none. Routing targets (frame, view) extend it.
    virtual bool OnCmdMsg(UINT nId);

    // Runs the map's handler of a message other than WM_COMMAND; false when none.
    bool DispatchMapMessage(UINT nMessage, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

protected:
    CCmdTarget() = default;
};
