/*
 * Turns window and client rectangles into single edges, sizes and frame thicknesses. The edges and
 * sizes come from windowRect or clientRect, and the frame thicknesses from the differences between
 * the two sizes.
 */
#include "layout/windowmeasures.h"

namespace tarnivo::layout {

namespace {

// The result of the platform call is not looked at: a rejected handle leaves the zeroed rectangle.
win::RECT windowRect(win::HWND window)
{
    win::RECT rect{0, 0, 0, 0};
    win::GetWindowRect(window, &rect);
    return rect;
}

win::RECT clientRect(win::HWND window)
{
    win::RECT rect{0, 0, 0, 0};
    win::GetClientRect(window, &rect);
    return rect;
}

} // namespace

std::int32_t WindowLeft(win::HWND window)
{
    return windowRect(window).left;
}

std::int32_t WindowTop(win::HWND window)
{
    return windowRect(window).top;
}

std::int32_t WindowRight(win::HWND window)
{
    return windowRect(window).right;
}

std::int32_t WindowBottom(win::HWND window)
{
    return windowRect(window).bottom;
}

std::int32_t WindowWidth(win::HWND window)
{
    // One rectangle serves both edges, so the width cannot mix positions from before and after a
    // move.
    const win::RECT rect = windowRect(window);
    return rect.right - rect.left;
}

std::int32_t WindowHeight(win::HWND window)
{
    const win::RECT rect = windowRect(window);
    return rect.bottom - rect.top;
}

std::int32_t ClientWidth(win::HWND window)
{
    const win::RECT rect = clientRect(window);
    return rect.right - rect.left;
}

std::int32_t ClientHeight(win::HWND window)
{
    const win::RECT rect = clientRect(window);
    return rect.bottom - rect.top;
}

std::int32_t SideFrameWidth(win::HWND window)
{
    const std::int32_t windowWidth = WindowWidth(window);
    const std::int32_t clientWidth = ClientWidth(window);
    return (windowWidth - clientWidth) / 2; // integer division rounds toward zero
}

std::int32_t TopFrameHeight(win::HWND window)
{
    const std::int32_t windowHeight = WindowHeight(window);
    const std::int32_t clientHeight = ClientHeight(window);
    const std::int32_t sideFrame = SideFrameWidth(window);
    // A window 416 by 339 with a client area 400 by 300 has side frames of (416 - 400) / 2 = 8,
    // which leaves 339 - 300 - 8 = 31 here. This plus one side frame is the whole height
    // difference, so AnchorControl's top distance, height and bottom distance add up to the client
    // height.
    return windowHeight - clientHeight - sideFrame;
}

} // namespace tarnivo::layout
