#pragma once
// What the program's handlers may do to a window: read and set unit properties, call unit
// operations, open a modal window. Handlers reach the window only through this interface, so the
// same handler drives the real window and a recording runtime in the tests.
//
// A unit is a control of the window, named as in its definition ("按钮1", "选择夹1"); the empty
// name is the window itself.
//
// How data flows:
//   window definition (ui/, a table of rows)
//     -> window (platform/FormWindow: ControlFactory makes each row's control, EventBinder binds
//        the table's events)
//     -> handlers (app/, search/: plain functions, run on the GUI thread, one event at a time)
//     -> runtime services (this interface; platform/WindowServices on the real window, a
//        recording runtime in the tests)
//     -> properties and operations of the units (a view's address, a control's visibility,
//        a status part's text ...), which the controls carry out.
// Resizing takes another path: Qt -> the window-function layer (platform/) -> the anchored
// layout's window procedure (layout/) -> MoveWindow -> the controls.

#include "runtime/text.h"
#include "runtime/windowdefinition.h"
#include "winapi/windowfunctions.h"

#include <string_view>

namespace tarnivo {

enum class Property {
    CurrentTab, // tab control: 0 ..
    Content,    // edit box: text
    Address,    // browser view: text; setting it starts loading and returns at once
    Caption,    // label: text
    Visible,    // any control, and the window itself: 0 or 1
    Disabled,   // any control: 0 or 1
    Period,     // timer: milliseconds, 0 stops it
};

// What a browser view is asked to do, by the code the view command takes.
enum class ViewCommand {
    SavePage = 6, // saves the page the view shows
};

enum class Event {
    Create, // the window, once all its controls exist
    Click,  // a button
    Tick,   // a timer
    Select, // a menu item
};

class RuntimeServices;
using Handler = void (*)(RuntimeServices &);

// One event of one unit bound to its handler. Menu items are named "menu/item" by their captions.
struct EventBinding {
    std::string_view unit;
    Event event;
    Handler handler;
};

class RuntimeServices
{
public:
    virtual ~RuntimeServices() = default;

    virtual int intProperty(std::string_view unit, Property property) = 0;
    virtual Text textProperty(std::string_view unit, Property property) = 0;
    virtual void setIntProperty(std::string_view unit, Property property, int value) = 0;
    virtual void setTextProperty(std::string_view unit, Property property, const Text &value) = 0;

    virtual void setStatusPartText(std::string_view statusBar, int part, const Text &text) = 0;
    virtual void viewCommand(std::string_view view, ViewCommand command) = 0;
    // Opens a web address in the system's default browser.
    virtual void shellOpen(const Text &target) = 0;
    // A modal message window with an OK button.
    virtual void showMessage(const Text &title, const Text &text) = 0;

    virtual win::HWND windowHandle(std::string_view unit) = 0;

    // Builds the window, shows it modally with no owner and returns once it has been destroyed.
    virtual void showModal(const WindowDefinition &definition, std::span<const EventBinding> bindings) = 0;
    // Closes and destroys the window this runtime serves.
    virtual void destroyWindow() = 0;
};

} // namespace tarnivo
