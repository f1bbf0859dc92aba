// The window functions over Qt widgets registered with the window registry.

#include "winapi/windowfunctions.h"

#include "platform/qtwinapi/windowregistry.h"

#include <QLayout>
#include <QRect>
#include <QWidget>

#include <algorithm>

namespace tarnivo::win {

namespace {

RECT toRect(QPoint topLeft, QSize size)
{
    return {topLeft.x(), topLeft.y(), topLeft.x() + size.width(), topLeft.y() + size.height()};
}

// x and y are in the client coordinates of the window GetParent names; the widget's own parent
// may lie inside that client (a tab page inside a tab control), so the point is carried over.
QPoint placeInParent(HWND window, QWidget *frame, int x, int y)
{
    const QPoint point(x, y);
    QWidget *actual = frame->parentWidget();
    QWidget *client = ClientOf(GetParent(window));
    if (!actual || !client || client == actual || client->window() != actual->window())
        return point;
    return actual->mapFrom(actual->window(), client->mapTo(client->window(), point));
}

// The layout counts the bottom frame as thick as a side frame, as the platform draws it. A window
// manager's frame may be thicker below (openbox's grip is 5 pixels under a 1-pixel border), which
// would shift every distance to the top by the difference; so the rectangle ends one side frame
// below the window's own area. Without a frame (before the window manager's arrives, or with
// none) the margins are all 0.
RECT topLevelRect(const QWidget *frame)
{
    const QRect outer = frame->frameGeometry();
    const QRect inner = frame->geometry();
    const int sideFrame = (outer.width() - inner.width()) / 2;
    return {outer.x(), outer.y(), outer.x() + outer.width(), inner.y() + inner.height() + sideFrame};
}

} // namespace

HWND GetParent(HWND window)
{
    const QWidget *frame = FrameOf(window);
    if (!frame || frame->isWindow())
        return nullptr;
    for (const QWidget *widget = frame->parentWidget(); widget; widget = widget->parentWidget()) {
        if (const HWND parent = HandleOf(widget))
            return parent;
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

LONG_PTR GetWindowLongA(HWND window, int index)
{
    const WindowRecord *record = FindWindowRecord(window);
    if (!record || index != GWL_WNDPROC)
        return 0;
    return reinterpret_cast<LONG_PTR>(record->procedure);
}

LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value)
{
    WindowRecord *record = FindWindowRecord(window);
    if (!record || index != GWL_WNDPROC)
        return 0;
    const auto previous = reinterpret_cast<LONG_PTR>(record->procedure);
    record->procedure = reinterpret_cast<WNDPROC>(value);
    return previous;
}

BOOL GetWindowRect(HWND window, RECT *rect)
{
    const QWidget *frame = FrameOf(window);
    if (!frame || !rect)
        return FALSE;
    if (frame->isWindow()) {
        *rect = topLevelRect(frame);
    } else {
        *rect = toRect(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    }
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT *rect)
{
    const WindowRecord *record = FindWindowRecord(window);
    if (!record || !record->client || !rect)
        return FALSE;
    *rect = toRect(QPoint(0, 0), ClientSizeOf(*record));
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    QWidget *frame = FrameOf(window);
    if (!frame)
        return FALSE;
    width = std::max(0, width);
    height = std::max(0, height);

    // One resize per call, so the window hears of its new size once. Qt repaints what moved.
    if (frame->isWindow()) {
        // The frame lands at (x, y) with the outer size; the widget is what lies inside it.
        const RECT outer = topLevelRect(frame);
        const QSize margins = QSize(outer.right - outer.left, outer.bottom - outer.top) - frame->size();
        frame->move(x, y);
        frame->resize(std::max(0, width - margins.width()), std::max(0, height - margins.height()));
        // A hidden window lays out its client only when shown; the client's new size is due now.
        if (QLayout *layout = frame->layout(); layout && !frame->isVisible()) {
            layout->invalidate();
            layout->activate();
        }
    } else {
        frame->setGeometry(QRect(placeInParent(window, frame, x, y), QSize(width, height)));
    }

    // A visible widget has heard of its size inside setGeometry; Qt holds back a hidden one's
    // resize event until it is shown, so the window is told here.
    DeliverSize(window);
    return TRUE;
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

} // namespace tarnivo::win
