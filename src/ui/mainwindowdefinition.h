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

// The main window with these engine captions (UTF-8, tabs 0 .. 8) on the tab strip, the maker's
// tab after them, and in the 页面 menu. It holds everything its definition names, so it must
// outlive every window made from it.
class MainWindowDefinition final
{
public:
    explicit MainWindowDefinition(const std::array<std::string, ui::kEngineCount> &engineCaptions);

    MainWindowDefinition(const MainWindowDefinition &) = delete;
    MainWindowDefinition &operator=(const MainWindowDefinition &) = delete;

    const WindowDefinition &window() const { return m_window; }

private:
    std::array<std::string, ui::kEngineCount> m_engineCaptions;
    std::array<std::string_view, ui::kTabCount> m_tabs;
    std::array<std::string_view, ui::kEngineCount> m_pageItems;
    std::vector<MenuDefinition> m_menus;
    std::vector<ControlDefinition> m_controls;
    WindowDefinition m_window;
};

} // namespace tarnivo
