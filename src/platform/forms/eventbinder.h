#pragma once
// Binds the events that a window's binding table names to their handlers: a button's click, a
// timer's tick, a menu item's selection. Each handler runs on the GUI thread with the window's
// runtime services; no other event of any unit reaches the program.

#include "runtime/runtimeservices.h"

#include <span>
#include <string>
#include <vector>

namespace tarnivo {

class FormUnits;

class EventBinder final
{
public:
    struct Result {
        Handler onCreate = nullptr;       // bound to the window's creation, nullptr if none
        std::vector<std::string> unbound; // bindings that name no unit of the window
    };

    // Connects every binding but the window's creation, and gives the handler bound to that: the
    // window's runtime calls it once, after showing the window.
    static Result bind(FormUnits &form, std::span<const EventBinding> bindings, RuntimeServices &services);
};

} // namespace tarnivo
