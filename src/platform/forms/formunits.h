#pragma once
// What a window built from its definition gives the parts that serve it (its runtime services, its
// event binder, its keyboard navigation): the window itself, its units by name, its menu bar and
// its handle. The form window implements it and makes those parts; they reach the window only
// through this, never the form window itself.

#include "runtime/runtimeservices.h"

#include <span>
#include <string_view>

class QAction;
class QMenuBar;
class QTimer;
class QWidget;

namespace tarnivo {

struct FormUnit;

class FormUnits
{
public:
    // The window itself (QWidget::window() is another thing).
    virtual QWidget &windowWidget() = 0;
    virtual QWidget *clientArea() const = 0;
    virtual QMenuBar *menuBar() const = 0;
    virtual QWidget *control(std::string_view name) const = 0;
    virtual QTimer *timer(std::string_view name) const = 0;
    // A menu item, named "menu/item".
    virtual QAction *menuItem(std::string_view path) const = 0;
    virtual FormUnit *unit(std::string_view name) = 0;
    virtual const FormUnit *unit(std::string_view name) const = 0;
    virtual win::HWND handle() const = 0;
    // Builds a window from `definition`, served as this one is (its browser views on the same
    // profile), shows it modally with no owner and returns once it has been destroyed.
    virtual void runModal(const WindowDefinition &definition, std::span<const EventBinding> bindings) = 0;

protected:
    ~FormUnits() = default;
};

} // namespace tarnivo
