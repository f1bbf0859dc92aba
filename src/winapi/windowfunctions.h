#pragma once
// The window functions the anchored layout is written against: handles, window procedures,
// rectangles and WM_SIZE, with the names the layout has always used. The program links the
// implementation over Qt widgets (platform/qtwinapi/qtwindowfunctions.cpp); the layout's tests
// link a recording fake (tests/layout/fakewindowfunctions.cpp), and the Win32 host the
// real ones (tests/win32/host/win32windowfunctions.cpp).
//
// A handle names one window: a top-level window or a control. An unknown or destroyed handle
// gives zeroed rectangles and a null parent. Whenever a window's size changes, WM_SIZE reaches
// its current window procedure synchronously, before the call that caused the change returns.

#include <cstdint>

namespace tarnivo::win {

struct HWND__;
using HWND = HWND__ *;
using UINT = unsigned int;
using BOOL = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;
inline constexpr int GWL_WNDPROC = -4;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

HWND GetParent(HWND window);
// Only GWL_WNDPROC is known; the value is pointer-sized, so a procedure survives the round trip.
LONG_PTR GetWindowLongA(HWND window, int index);
LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value);
// Outer rectangle in screen coordinates.
BOOL GetWindowRect(HWND window, RECT *rect);
// Client area at (0, 0).
BOOL GetClientRect(HWND window, RECT *rect);
// x and y in the parent's client coordinates (screen coordinates for a top-level window).
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Low word width, high word height, as WM_SIZE carries them.
constexpr LPARAM MakeSizeParam(int width, int height)
{
    return static_cast<LPARAM>((static_cast<std::uint32_t>(height) & 0xffffu) << 16
                               | (static_cast<std::uint32_t>(width) & 0xffffu));
}

} // namespace tarnivo::win
