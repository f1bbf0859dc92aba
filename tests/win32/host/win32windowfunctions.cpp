// The layout's window functions mapped onto the real Win32 ones. Our declarations come first:
// <windows.h> defines TRUE, FALSE, WM_SIZE and friends as macros, which would otherwise rewrite
// them; nothing below names those constants.

#include "winapi/windowfunctions.h"

#include <windows.h>

#include <type_traits>

namespace tarnivo::win {

// Our handle and procedure types must be the platform's, bit for bit: a procedure installed
// through SetWindowLongA is called by the system with its own arguments. On 64-bit Windows there
// is one calling convention, so the two procedure types call alike.
static_assert(sizeof(HWND) == sizeof(::HWND));
static_assert(std::is_same_v<UINT, ::UINT>);
static_assert(std::is_same_v<WPARAM, ::WPARAM>);
static_assert(std::is_same_v<LPARAM, ::LPARAM>);
static_assert(std::is_same_v<LRESULT, ::LRESULT>);
static_assert(std::is_same_v<LONG_PTR, ::LONG_PTR>);
static_assert(sizeof(RECT) == sizeof(::RECT));
static_assert(GWL_WNDPROC == GWLP_WNDPROC);

namespace {

::HWND native(HWND window)
{
    return reinterpret_cast<::HWND>(window);
}

} // namespace

HWND GetParent(HWND window)
{
    return reinterpret_cast<HWND>(::GetParent(native(window)));
}

// The layout asks for nothing but the window procedure; it is pointer-sized, hence the Ptr calls.
LONG_PTR GetWindowLongA(HWND window, int index)
{
    if (index != GWLP_WNDPROC)
        return 0;
    return ::GetWindowLongPtrW(native(window), GWLP_WNDPROC);
}

LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value)
{
    if (index != GWLP_WNDPROC)
        return 0;
    return ::SetWindowLongPtrW(native(window), GWLP_WNDPROC, value);
}

BOOL GetWindowRect(HWND window, RECT *rect)
{
    ::RECT native_rect{0, 0, 0, 0};
    const ::BOOL ok = ::GetWindowRect(native(window), &native_rect);
    if (ok && rect)
        *rect = {native_rect.left, native_rect.top, native_rect.right, native_rect.bottom};
    return ok;
}

BOOL GetClientRect(HWND window, RECT *rect)
{
    ::RECT native_rect{0, 0, 0, 0};
    const ::BOOL ok = ::GetClientRect(native(window), &native_rect);
    if (ok && rect)
        *rect = {native_rect.left, native_rect.top, native_rect.right, native_rect.bottom};
    return ok;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    return ::MoveWindow(native(window), x, y, width, height, repaint);
}

// The previous procedure may be a handle the system gave for a procedure of the other character
// set; CallWindowProcW knows what to do with it.
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::CallWindowProcW(reinterpret_cast<::WNDPROC>(procedure), native(window), message, wParam, lParam);
}

} // namespace tarnivo::win
