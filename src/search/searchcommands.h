#pragma once
// The search: query box -> search command -> address -> browser view.
//
// The user types a query into 编辑框1. A search command (a button or menu item) reads it from the
// box, joins it into an engine's address from the engines in effect (engines.h) and sets that
// address on the engine's browser view, which loads the page on its own; the command never waits
// for a page. Search all gives all nine engine views their image-search address and arms 时钟1,
// whose first tick declares the search finished. Search current tab gives the view of the tab
// that is showing its web-search address. The commands reach the window only through
// RuntimeServices and keep no state between runs.

#include "runtime/runtimeservices.h"
#include "search/engines.h"

namespace tarnivo::search {

// "全搜": the click of 按钮1 and the menu item of the same caption.
void searchAll(RuntimeServices &runtime);

// The tick of 时钟1.
void completionTick(RuntimeServices &runtime);

// "搜本页": the click of 按钮2 and the menu item of the same caption.
void searchCurrentTab(RuntimeServices &runtime);

} // namespace tarnivo::search
