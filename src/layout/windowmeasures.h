#pragma once
// Window geometry as the anchored layout reads it: one whole number of pixels per call, asked of
// the platform anew every time, so a value always reflects the window as it is now. A handle the
// platform does not know gives 0 everywhere.

#include "winapi/windowfunctions.h"

#include <cstdint>

namespace tarnivo::layout {

// The window rectangle, in screen coordinates; right and bottom lie one past the last pixel.
std::int32_t WindowLeft(win::HWND window);
std::int32_t WindowTop(win::HWND window);
std::int32_t WindowRight(win::HWND window);
std::int32_t WindowBottom(win::HWND window);
std::int32_t WindowWidth(win::HWND window);
std::int32_t WindowHeight(win::HWND window);

// The client area's size.
std::int32_t ClientWidth(win::HWND window);
std::int32_t ClientHeight(win::HWND window);

// One side frame, left and right taken as equal: half the difference of the widths, rounded
// toward zero (7 gives 3, -7 gives -3).
std::int32_t SideFrameWidth(win::HWND window);
// Everything above the client area (frame, title bar, menu bar), the bottom frame counted as
// thick as a side frame.
std::int32_t TopFrameHeight(win::HWND window);

} // namespace tarnivo::layout
