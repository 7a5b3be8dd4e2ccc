// Tests' user on Windows: keyboard and mouse input as a person gives it (SendInput), and waiting with this thread's messages handled.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport
{
// Handles the messages that wait for this thread.
inline void PumpMessages()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// Waits until bCondition() holds, handling this thread's messages meanwhile: a
// program under test may call a window of the test synchronously, and waits for
// it. False when nTimeoutMs passed first.
inline bool WaitFor(const std::function<bool()>& bCondition, DWORD nTimeoutMs)
{
    const DWORD nStart = ::GetTickCount();
    for (;;)
    {
        PumpMessages();
        if (bCondition())
            return true;
        if (::GetTickCount() - nStart > nTimeoutMs)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// Makes hWnd the foreground window, asking again for up to five seconds (the
// system may refuse while another window is being activated).
inline bool MakeForeground(HWND hWnd)
{
    return WaitFor(
        [&]
        {
            if (::GetForegroundWindow() == hWnd)
                return true;
            ::SetForegroundWindow(hWnd);
            return ::GetForegroundWindow() == hWnd;
        },
        5000);
}

namespace input
{
inline void Send(std::vector<INPUT>& inputs)
{
    if (!inputs.empty())
        ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// A key by its virtual key, with the scan code that the keyboard would send.
inline void AddKey(std::vector<INPUT>& inputs, WORD nVirtualKey, bool bUp)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = nVirtualKey;
    input.ki.wScan = static_cast<WORD>(::MapVirtualKeyA(nVirtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = bUp ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
}

// The mouse at a screen point (absolute coordinates run from 0 to 65535 over the
// screen's first to last pixel, rounded to the nearest), with a button's flags.
inline void AddMouse(std::vector<INPUT>& inputs, POINT pt, DWORD dwFlags)
{
    const int cx = ::GetSystemMetrics(SM_CXSCREEN);
    const int cy = ::GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((pt.x * 65535LL + (cx - 1) / 2) / (cx - 1));
    input.mi.dy = static_cast<LONG>((pt.y * 65535LL + (cy - 1) / 2) / (cy - 1));
    input.mi.dwFlags = dwFlags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    inputs.push_back(input);
}

inline void Click(POINT ptScreen, DWORD dwDown, DWORD dwUp)
{
    std::vector<INPUT> inputs;
    AddMouse(inputs, ptScreen, 0);
    AddMouse(inputs, ptScreen, dwDown);
    AddMouse(inputs, ptScreen, dwUp);
    Send(inputs);
}
}  // namespace input

// The input below goes to whichever window has the keyboard or lies under the mouse.

// Types each character with its key on this keyboard layout, Shift held where the
// layout needs it.
inline void TypeText(const std::string& strText)
{
    std::vector<INPUT> inputs;
    for (char c : strText)
    {
        const SHORT nScan = ::VkKeyScanA(c);
        const WORD nVirtualKey = LOBYTE(nScan);
        const bool bShift = (HIBYTE(nScan) & 1) != 0;
        if (bShift)
            input::AddKey(inputs, VK_SHIFT, false);
        input::AddKey(inputs, nVirtualKey, false);
        input::AddKey(inputs, nVirtualKey, true);
        if (bShift)
            input::AddKey(inputs, VK_SHIFT, true);
    }
    input::Send(inputs);
}

// Types text as a keyboard of any language delivers it: each character as itself
// (KEYEVENTF_UNICODE), whatever key the layout would need.
inline void TypeCharacters(const std::wstring& strText)
{
    std::vector<INPUT> inputs;
    for (wchar_t c : strText)
    {
        for (DWORD dwUp : {DWORD(0), DWORD(KEYEVENTF_KEYUP)})
        {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = static_cast<WORD>(c);
            input.ki.dwFlags = KEYEVENTF_UNICODE | dwUp;
            inputs.push_back(input);
        }
    }
    input::Send(inputs);
}

// Presses the keys in their order and lets them go in the reverse order, as a
// person presses Ctrl+Shift+C.
inline void PressKeys(const std::vector<WORD>& vecKeys)
{
    std::vector<INPUT> inputs;
    for (WORD nKey : vecKeys)
        input::AddKey(inputs, nKey, false);
    for (auto it = vecKeys.rbegin(); it != vecKeys.rend(); ++it)
        input::AddKey(inputs, *it, true);
    input::Send(inputs);
}

// Presses one key, with Alt and Shift held when asked.
inline void PressKey(WORD nVirtualKey, bool bShift = false, bool bAlt = false)
{
    std::vector<WORD> vecKeys;
    if (bAlt)
        vecKeys.push_back(VK_MENU);
    if (bShift)
        vecKeys.push_back(VK_SHIFT);
    vecKeys.push_back(nVirtualKey);
    PressKeys(vecKeys);
}

inline void ClickAt(POINT ptScreen)
{
    input::Click(ptScreen, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
}

inline void RightClickAt(POINT ptScreen)
{
    input::Click(ptScreen, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
}

inline void MoveMouseTo(POINT ptScreen)
{
    std::vector<INPUT> inputs;
    input::AddMouse(inputs, ptScreen, 0);
    input::Send(inputs);
}

// The screen point in the middle of a window, where a person clicks a button.
inline POINT CentreOf(HWND hWnd)
{
    RECT rect{};
    ::GetWindowRect(hWnd, &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}
}  // namespace testsupport
