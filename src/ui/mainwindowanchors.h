#pragma once
// The main window's controls that follow their parent's edges, in registration order, with their
// flags for the left, top, right and bottom edges (1 set, 0 clear). The tab control and the advert
// strip lie on the window, the engine views on the tab control, then the search row on the window.
// The creation handler registers them in this order.

#include <span>
#include <string_view>

namespace tarnivo::ui {

struct AnchorRegistration {
    std::string_view control;
    int anchorLeft;
    int anchorTop;
    int anchorRight;
    int anchorBottom;
};

std::span<const AnchorRegistration> mainWindowAnchors();

} // namespace tarnivo::ui
