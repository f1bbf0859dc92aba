/*
 * Declares the call that hands out a window handle for a frame widget and an optional client.
 */
#pragma once
#include "windowfunctions.h"
class QWidget;
namespace tarnivo::win {
HWND RegisterWindow(QWidget *frame, QWidget *client = nullptr);
}
