#pragma once
// A recording stand-in for the window functions, for the layout's tests: an in-memory tree of
// windows with fixed frames, a journal of the calls that change or forward something (MoveWindow,
// SetWindowLongA, CallWindowProcA), and WM_SIZE delivered to a window's current procedure inside
// the MoveWindow that changes its size, as the real layer does, so nested passes can be followed.

#include "winapi/windowfunctions.h"

#include <string>
#include <vector>

namespace tarnivo::fake {

// Thickness between a window's rectangle and its client area on each edge; none for a control.
struct Frame {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Call {
    enum class Kind { MoveWindow, SetWindowLongA, CallWindowProcA };
    Kind kind = Kind::MoveWindow;
    win::HWND window = nullptr;
    // MoveWindow
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    win::BOOL repaint = win::FALSE;
    // SetWindowLongA
    int index = 0;
    win::LONG_PTR value = 0;
    // CallWindowProcA
    win::WNDPROC procedure = nullptr;
    win::UINT message = 0;
    win::WPARAM wParam = 0;
    win::LPARAM lParam = 0;
};

// No windows, an empty journal, recording on.
void Reset();

// x and y in the parent's client coordinates (screen coordinates without a parent); width and
// height are the outer size. The window starts with InitialProcedure.
win::HWND CreateWindow(const std::string &name, win::HWND parent, int x, int y, int width, int height,
                       Frame frame = {});
// The window and everything inside it; their handles are unknown from then on.
void DestroyWindow(win::HWND window);
std::string NameOf(win::HWND window);

// The user drags the frame: a new outer size, then WM_SIZE of the given kind with the new client
// size, whether the size changed or not.
void ResizeByUser(win::HWND window, int width, int height, win::WPARAM kind = win::SIZE_RESTORED);
// A message dispatched to the window's current procedure; 0 for an unknown window.
win::LRESULT SendMessage(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

const std::vector<Call> &Journal();
void ClearJournal();
void SetRecording(bool on);

// The procedure every window starts with: does nothing and returns 0.
win::LRESULT InitialProcedure(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

} // namespace tarnivo::fake
