#pragma once
// Makes the control of one row of a window definition: the widget of its kind at its fixed place,
// with its start states, colours, font and content, on its parent (the client area, a container
// control, or a page of a tab control). A timer row makes a timer, which has no widget.

#include "platform/controls/webmodule.h"
#include "runtime/text.h"
#include "runtime/windowdefinition.h"
#include "winapi/windowfunctions.h"

class QTimer;
class QWidget;

namespace tarnivo {

// One unit of a built window, as its runtime services reach it.
struct FormUnit {
    ControlKind kind = ControlKind::Label;
    QWidget *widget = nullptr;
    QTimer *timer = nullptr;
    win::HWND handle = nullptr;
    Text caption; // a label's caption as it was set, line breaks and all
};

class ControlFactory final
{
public:
    // `owner` owns the timers; `profile` serves the browser views.
    ControlFactory(QWidget *owner, ProfileSource profile);

    // `parent` is the widget the row's control lies on.
    FormUnit create(const ControlDefinition &row, QWidget *parent) const;

private:
    QWidget *createWidget(const ControlDefinition &row, QWidget *parent) const;

    QWidget *m_owner;
    ProfileSource m_profile;
};

} // namespace tarnivo
