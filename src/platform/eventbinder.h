#pragma once
// Binds the events that a window's binding table names to their handlers: a button's click, a
// timer's tick, a menu item's selection. Each handler runs on the GUI thread with the window's
// runtime services; no other event of any unit reaches the program.

#include "runtimeservices.h"

#include <span>

namespace tarnivo {

class FormWindow;

class EventBinder final
{
public:
    // Connects every binding but the window's creation, and gives the handler bound to that
    // (nullptr if none): the window's runtime calls it once, after showing the window.
    static Handler bind(FormWindow &window, std::span<const EventBinding> bindings, RuntimeServices &services);
};

} // namespace tarnivo
