/*
 * Simulates a small window system in memory: windows have frames, parents and replaceable
 * procedures, and no real window is made. The functions in the win namespace look a handle up in
 * one shared list, change or measure that entry, and deliver size messages synchronously to its
 * procedure. The calls that move a window, replace its procedure or forward to a procedure are
 * journalled before they take effect, so nested calls appear after the one that caused them. The
 * list, the journal and the recording switch are globals, so Reset has to run between independent
 * tests, and handles from before it must not be used afterwards.
 */
#include "fakewindowfunctions.h"

#include <algorithm>
#include <cstdint>

namespace tarnivo {

namespace {

struct FakeWindow {
    std::string name;
    win::HWND parent = nullptr;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    fake::Frame frame;
    win::WNDPROC procedure = &fake::InitialProcedure;
    bool alive = true;

    // Clamped, so a window narrower than its frame has an empty client area: width 5 with 4 on
    // each side gives 0, not -3.
    int clientWidth() const { return std::max(0, width - frame.left - frame.right); }
    int clientHeight() const { return std::max(0, height - frame.top - frame.bottom); }
};

struct Point {
    int x = 0;
    int y = 0;
};

std::vector<FakeWindow> windows; // handle n is windows[n - 1]
std::vector<fake::Call> journal;
bool recording = true;

// Null, out-of-range and destroyed handles all give nullptr. The pointer goes into the vector, so
// it must not be kept across CreateWindow, which may reallocate.
FakeWindow *find(win::HWND handle)
{
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value == 0 || value > windows.size())
        return nullptr;
    FakeWindow &window = windows[value - 1];
    return window.alive ? &window : nullptr;
}

win::HWND handleAt(std::size_t index)
{
    return reinterpret_cast<win::HWND>(static_cast<std::uintptr_t>(index + 1));
}

void record(const fake::Call &call)
{
    if (recording)
        journal.push_back(call);
}

// Declared ahead because the two origin functions call each other, climbing one parent per round
// until a window has no live parent.
Point windowOrigin(const FakeWindow &window);

Point clientOrigin(const FakeWindow &window)
{
    const Point origin = windowOrigin(window);
    return {origin.x + window.frame.left, origin.y + window.frame.top};
}

Point windowOrigin(const FakeWindow &window)
{
    const FakeWindow *parent = find(window.parent);
    if (!parent)
        return {window.x, window.y};
    // A child's position counts from its parent's client area. With a top-level parent at 100,50
    // whose frame is 4 left and 23 top, a child at 10,20 starts at 114,93 on the screen.
    const Point base = clientOrigin(*parent);
    return {base.x + window.x, base.y + window.y};
}

void deliverSize(win::HWND handle, win::WPARAM kind)
{
    const FakeWindow *window = find(handle);
    if (!window || !window->procedure)
        return;
    // The message carries the client size, not the outer one. The procedure may move further
    // windows from here, so the new size must already be stored.
    window->procedure(handle, win::WM_SIZE, kind, win::MakeSizeParam(window->clientWidth(), window->clientHeight()));
}

} // namespace

namespace fake {

void Reset()
{
    windows.clear();
    journal.clear();
    recording = true;
}

win::HWND CreateWindow(const std::string &name, win::HWND parent, int x, int y, int width, int height, Frame frame)
{
    FakeWindow window;
    window.name = name;
    window.parent = parent;
    window.x = x;
    window.y = y;
    window.width = width;
    window.height = height;
    window.frame = frame;
    windows.push_back(window);
    return handleAt(windows.size() - 1);
}

void DestroyWindow(win::HWND handle)
{
    FakeWindow *window = find(handle);
    if (!window)
        return;
    // The entry is marked dead but stays in the list, so later handles keep their numbers and none
    // is reused before Reset. Marking it before the loop also keeps the recursion from visiting it
    // again.
    window->alive = false;
    for (std::size_t index = 0; index < windows.size(); ++index) {
        if (windows[index].alive && windows[index].parent == handle)
            DestroyWindow(handleAt(index));
    }
}

std::string NameOf(win::HWND handle)
{
    if (!handle)
        return "(none)";
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value > windows.size())
        return "(unknown)";
    // Read without find, so a destroyed window can still be named.
    return windows[value - 1].name;
}

// Unlike MoveWindow, this adds no journal entry of its own and sends the size message even when
// the size is unchanged, with the kind the caller chose.
void ResizeByUser(win::HWND handle, int width, int height, win::WPARAM kind)
{
    FakeWindow *window = find(handle);
    if (!window)
        return;
    window->width = std::max(0, width);
    window->height = std::max(0, height);
    deliverSize(handle, kind);
}

win::LRESULT SendMessage(win::HWND handle, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    const FakeWindow *window = find(handle);
    if (!window || !window->procedure)
        return 0;
    return window->procedure(handle, message, wParam, lParam);
}

const std::vector<Call> &Journal()
{
    return journal;
}

void ClearJournal()
{
    journal.clear();
}

void SetRecording(bool on)
{
    recording = on;
}

win::LRESULT InitialProcedure(win::HWND, win::UINT, win::WPARAM, win::LPARAM)
{
    return 0;
}

} // namespace fake

namespace win {

HWND GetParent(HWND handle)
{
    const FakeWindow *window = find(handle);
    return window ? window->parent : nullptr;
}

LONG_PTR GetWindowLongA(HWND handle, int index)
{
    const FakeWindow *window = find(handle);
    if (!window || index != GWL_WNDPROC)
        return 0;
    return reinterpret_cast<LONG_PTR>(window->procedure);
}

LONG_PTR SetWindowLongA(HWND handle, int index, LONG_PTR value)
{
    fake::Call call;
    call.kind = fake::Call::Kind::SetWindowLongA;
    call.window = handle;
    call.index = index;
    call.value = value;
    record(call);

    FakeWindow *window = find(handle);
    if (!window || index != GWL_WNDPROC)
        return 0;
    // The old procedure is returned so that a subclassing caller can pass messages on to it
    // through CallWindowProcA.
    const auto previous = reinterpret_cast<LONG_PTR>(window->procedure);
    window->procedure = reinterpret_cast<WNDPROC>(value);
    return previous;
}

BOOL GetWindowRect(HWND handle, RECT *rect)
{
    const FakeWindow *window = find(handle);
    if (!window || !rect)
        return FALSE;
    const Point origin = windowOrigin(*window);
    *rect = {origin.x, origin.y, origin.x + window->width, origin.y + window->height};
    return TRUE;
}

BOOL GetClientRect(HWND handle, RECT *rect)
{
    const FakeWindow *window = find(handle);
    if (!window || !rect)
        return FALSE;
    *rect = {0, 0, window->clientWidth(), window->clientHeight()};
    return TRUE;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint)
{
    fake::Call call;
    call.kind = fake::Call::Kind::MoveWindow;
    call.window = handle;
    call.x = x;
    call.y = y;
    call.width = width;
    call.height = height;
    call.repaint = repaint;
    // Recorded before the handle check and the clamping, so the journal holds the size as
    // requested, negative values included, and calls on dead handles too.
    record(call);

    FakeWindow *window = find(handle);
    if (!window)
        return FALSE;
    // Like the platform, a size below zero is taken as zero.
    width = std::max(0, width);
    height = std::max(0, height);
    // Compared with the old size before it is overwritten; a move that keeps the size sends no
    // message.
    const bool resized = width != window->width || height != window->height;
    window->x = x;
    window->y = y;
    window->width = width;
    window->height = height;
    if (resized)
        deliverSize(handle, SIZE_RESTORED);
    return TRUE;
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    fake::Call call;
    call.kind = fake::Call::Kind::CallWindowProcA;
    call.window = handle;
    call.procedure = procedure;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    record(call);

    // The procedure is called as given, without looking at which one the window currently has.
    return procedure ? procedure(handle, message, wParam, lParam) : 0;
}

} // namespace win

} // namespace tarnivo
