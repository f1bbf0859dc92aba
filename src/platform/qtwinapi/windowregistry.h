#pragma once
// Window handles for Qt widgets. The window builder registers every window the window functions
// may be asked about: its frame widget, whose geometry is the window rectangle, and its client
// widget, whose rect is the client area (the same widget for a control). A handle is an opaque
// number, not a widget pointer; it dies with the frame widget, and from then on the window
// functions treat it as unknown.
//
// Registration also installs the window's WM_SIZE delivery: when Qt resizes the client widget,
// the window's current procedure gets WM_SIZE with the new client size before the call that
// resized it returns.

#include "winapi/windowfunctions.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

namespace tarnivo::win {

// Registering a frame again gives its handle again. A null frame gives a null handle.
HWND RegisterWindow(QWidget *frame, QWidget *client = nullptr);
// The handle of a registered frame or client widget, or nullptr.
HWND HandleOf(const QWidget *widget);
// nullptr for an unknown or destroyed window.
QWidget *FrameOf(HWND window);
QWidget *ClientOf(HWND window);

// The layer's own state of one window, for the window functions.
struct WindowRecord {
    QPointer<QWidget> frame;
    QPointer<QWidget> client;
    WNDPROC procedure = nullptr;
    // The client size the last WM_SIZE carried: Qt sends a hidden widget's resize event only
    // when it is shown, and that late event must not deliver the same size twice.
    QSize deliveredSize;
};

// nullptr for an unknown or destroyed window.
WindowRecord *FindWindowRecord(HWND window);

// The client area's size as the window functions report it. A minimised top-level window's
// client area is empty, as on the platform the layout was written for, though Qt keeps the
// widget's size: the pass that minimising starts works on the empty area, and restoring brings
// the size back with a WM_SIZE of its own.
QSize ClientSizeOf(const WindowRecord &record);

enum class SizeDelivery {
    IfChanged, // unless the client's size is the one delivered last
    Always,
};

// Gives the window's procedure WM_SIZE with the client's current size. wParam tells a top-level
// window's state: minimized, maximized or restored; a control is always restored.
void DeliverSize(HWND window, SizeDelivery delivery = SizeDelivery::IfChanged);

} // namespace tarnivo::win
