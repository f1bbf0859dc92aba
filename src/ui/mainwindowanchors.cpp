#include "ui/mainwindowanchors.h"

#include "ui/enginetabs.h"
#include "ui/mainwindowunits.h"

#include <array>

namespace tarnivo::ui {

namespace {

// The engine views register in this order of their tabs, the order the program was defined with;
// every tab's view is in it once. A resize pass moves the controls in the order they registered,
// so this is the order of the views' moves (and of the WM_SIZE each move sends); and the first
// view registered, 百度's, is where the tab control becomes the second parent the layout follows.
constexpr std::array<int, kTabCount> kViewOrder{0, 1, 3, 5, 2, 4, 7, 8, 6, 9};

// The order has kTabCount entries, so with each in range and none repeated, no tab can be left
// out.
static_assert(
    [] {
        std::array<bool, kTabCount> seen{};
        for (int tab : kViewOrder) {
            if (tab < 0 || tab >= kTabCount || seen[static_cast<std::size_t>(tab)])
                return false;
            seen[static_cast<std::size_t>(tab)] = true;
        }
        return true;
    }(),
    "every tab's view registers once");

constexpr auto kAnchors = [] {
    std::array<AnchorRegistration, 6 + kTabCount> anchors{};
    std::size_t next = 0;
    anchors[next++] = {kTabControl, 1, 1, 1, 1};
    anchors[next++] = {kAdvertView, 1, 1, 1, 0};
    for (int tab : kViewOrder)
        anchors[next++] = {kTabViews[static_cast<std::size_t>(tab)], 1, 1, 1, 1};
    anchors[next++] = {kQueryBox, 1, 1, 1, 0};
    anchors[next++] = {kSearchAllButton, 0, 1, 1, 0};
    anchors[next++] = {kSearchCurrentTabButton, 0, 1, 1, 0};
    anchors[next++] = {kAdvertLink, 0, 1, 1, 0};
    return anchors;
}();

} // namespace

// The span covers static data and never goes stale.
std::span<const AnchorRegistration> mainWindowAnchors()
{
    return kAnchors;
}

} // namespace tarnivo::ui
