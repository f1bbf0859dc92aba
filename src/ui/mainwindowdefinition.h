#pragma once
// The main window's definition: four bands from the top (the banner over the advert view, the
// search row, the tab control with one browser view per engine and the help panel over it, the
// status bar), the menu bar and the timer.

#include "runtime/windowdefinition.h"

namespace tarnivo {

const WindowDefinition &mainWindowDefinition();

} // namespace tarnivo
