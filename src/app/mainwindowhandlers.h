#pragma once
// The main window's handlers and which events they are bound to.

#include "runtime/runtimeservices.h"

#include <span>

namespace tarnivo {

// The creation handler: registers the anchored controls, then fills the help panel.
void onMainWindowCreated(RuntimeServices &runtime);

std::span<const EventBinding> mainWindowBindings();

} // namespace tarnivo
