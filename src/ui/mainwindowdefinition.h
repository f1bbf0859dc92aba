#pragma once
// The main window's definition: four bands from the top (the banner over the advert view, the
// search row, the tab control with one browser view per engine and the help panel over it, the
// status bar), the menu bar and the timer.

#include "runtime/windowdefinition.h"
#include "ui/enginetabs.h"

#include <array>
#include <string>
#include <vector>

namespace tarnivo {

// With the defined tab captions.
const WindowDefinition &mainWindowDefinition();

// The same window with other tab captions (UTF-8, in tab order) on the tab strip and in the 页面
// menu. It holds everything its definition names, so it must outlive every window made from it.
class MainWindowDefinition final
{
public:
    explicit MainWindowDefinition(const std::array<std::string, ui::kTabCount> &captions);

    MainWindowDefinition(const MainWindowDefinition &) = delete;
    MainWindowDefinition &operator=(const MainWindowDefinition &) = delete;

    const WindowDefinition &window() const { return m_window; }

private:
    std::array<std::string, ui::kTabCount> m_captions;
    std::array<std::string_view, ui::kTabCount> m_tabs;
    std::array<std::string_view, ui::kEngineCount> m_pageItems;
    std::vector<MenuDefinition> m_menus;
    std::vector<ControlDefinition> m_controls;
    WindowDefinition m_window;
};

} // namespace tarnivo
