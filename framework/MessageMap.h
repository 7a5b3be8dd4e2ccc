// The rows of message maps: MapMessage<WM_..., &CClass::OnHandler>() and
// MapCommand<id, &CClass::OnHandler>(), each checked at compile time against the
// handler signature that its message needs.
#pragma once

#include <type_traits>

#include "framework/Wnd.h"

namespace message_map_detail
{

template <class Pmf>
struct HandlerOf;
template <class C, class F>
struct HandlerOf<F C::*>
{
    using Class = C;
    using Function = F;
};

// The handler signature each message needs. A message not listed here (WM_USER
// and above among them) takes its raw wParam and lParam and returns the result.
// clang-format off: one line per message reads as a table.
template <UINT Msg>
struct ShapeOf
{
    using Type = LRESULT(WPARAM, LPARAM);
};
template <>
struct ShapeOf<WM_CREATE>
{
    using Type = int(LPCREATESTRUCTA);
};
template <>
struct ShapeOf<WM_DESTROY>
{
    using Type = void();
};
template <>
struct ShapeOf<WM_CLOSE>
{
    using Type = void();
};
template <>
struct ShapeOf<WM_PAINT>
{
    using Type = void();
};
template <>
struct ShapeOf<WM_SIZE>
{
    using Type = void(UINT, int, int);
};
template <>
struct ShapeOf<WM_ACTIVATE>
{
    using Type = void(UINT, CWnd*, BOOL);
};
template <>
struct ShapeOf<WM_GETMINMAXINFO>
{
    using Type = void(MINMAXINFO*);
};
template <>
struct ShapeOf<WM_QUERYNEWPALETTE>
{
    using Type = BOOL();
};
template <>
struct ShapeOf<WM_PALETTECHANGED>
{
    using Type = void(CWnd*);
};
template <>
struct ShapeOf<WM_SETFOCUS>
{
    using Type = void(CWnd*);
};
template <>
struct ShapeOf<WM_KILLFOCUS>
{
    using Type = void(CWnd*);
};
template <>
struct ShapeOf<WM_SETCURSOR>
{
    using Type = BOOL(CWnd*, UINT, UINT);
};
// clang-format on

template <class F>
constexpr bool kUnsupported = false;

// Cracks the message's parameters for the handler Pmf and returns its result.
template <auto Pmf>
LRESULT CallHandler(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam)
{
    using Traits = HandlerOf<decltype(Pmf)>;
    using F = typename Traits::Function;
    auto* p = static_cast<typename Traits::Class*>(pTarget);
    if constexpr (std::is_same_v<F, void()>)
    {
        (p->*Pmf)();
        return 0;
    }
    else if constexpr (std::is_same_v<F, BOOL()>)
    {
        return (p->*Pmf)();
    }
    else if constexpr (std::is_same_v<F, int(LPCREATESTRUCTA)>)
    {
        return (p->*Pmf)(reinterpret_cast<LPCREATESTRUCTA>(lParam));
    }
    else if constexpr (std::is_same_v<F, void(UINT, int, int)>)
    {
        (p->*Pmf)(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)),
                  static_cast<short>(HIWORD(lParam)));
        return 0;
    }
    else if constexpr (std::is_same_v<F, void(UINT, CWnd*, BOOL)>)
    {
        CWndArg other(reinterpret_cast<HWND>(lParam));
        (p->*Pmf)(LOWORD(wParam), other.Get(), HIWORD(wParam) != 0);
        return 0;
    }
    else if constexpr (std::is_same_v<F, void(MINMAXINFO*)>)
    {
        (p->*Pmf)(reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    }
    else if constexpr (std::is_same_v<F, void(CWnd*)>)
    {
        CWndArg other(reinterpret_cast<HWND>(wParam));
        (p->*Pmf)(other.Get());
        return 0;
    }
    else if constexpr (std::is_same_v<F, BOOL(CWnd*, UINT, UINT)>)
    {
        CWndArg other(reinterpret_cast<HWND>(wParam));
        return (p->*Pmf)(other.Get(), LOWORD(lParam), HIWORD(lParam));
    }
    else if constexpr (std::is_same_v<F, LRESULT(WPARAM, LPARAM)>)
    {
        return (p->*Pmf)(wParam, lParam);
    }
    else
    {
        static_assert(kUnsupported<F>, "no cracker for this handler signature");
        return 0;
    }
}

}  // namespace message_map_detail

// A row for a window message.
template <UINT Msg, auto Pmf>
constexpr MessageEntry MapMessage()
{
    using Traits = message_map_detail::HandlerOf<decltype(Pmf)>;
    static_assert(Msg != WM_COMMAND, "commands are mapped with MapCommand");
    static_assert(std::is_base_of_v<CCmdTarget, typename Traits::Class>, "handler of a non-target class");
    static_assert(std::is_same_v<typename Traits::Function, typename message_map_detail::ShapeOf<Msg>::Type>,
                  "the handler's signature does not fit the message");
    return MessageEntry{Msg, 0, &message_map_detail::CallHandler<Pmf>};
}

// A row for a command: a menu item, an accelerator or a button click of id Id.
template <UINT Id, auto Pmf>
constexpr MessageEntry MapCommand()
{
    using Traits = message_map_detail::HandlerOf<decltype(Pmf)>;
    static_assert(std::is_base_of_v<CCmdTarget, typename Traits::Class>, "handler of a non-target class");
    static_assert(std::is_same_v<typename Traits::Function, void()>,
                  "a command handler takes nothing and returns nothing");
    return MessageEntry{WM_COMMAND, Id, &message_map_detail::CallHandler<Pmf>};
}
