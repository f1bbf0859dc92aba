#pragma once
// Only what has the keyboard says it is focused on the accessibility bus. The web engine says a
// page's document is focused whenever nothing inside the page is, whether its view has the
// keyboard or not, so every loaded page would claim the focus at once; and Qt counts a widget
// focused whose focus it hands on, so a page's view and its place would claim it beside the page.

namespace tarnivo {

// Stands in front of Qt's adaptor on the accessibility bus once Qt has joined it, at start or
// later, and passes on every answer of Qt's but such a claim. Once, after the application object
// exists.
void guardPageFocus();

} // namespace tarnivo
