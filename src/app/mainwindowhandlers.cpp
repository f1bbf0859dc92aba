/*
 * Ties the main window's events to the functions that handle them, and finishes the window when it
 * is created. The constructor first composes the 页面 item names from the engines' captions, then
 * builds the binding list that uses them. That list includes the creation handler itself, which
 * gets at the controls only through the runtime services passed to it.
 */
#include "app/mainwindowhandlers.h"

#include "app/helptext.h"
#include "app/menucommands.h"
#include "layout/anchoredlayout.h"
#include "search/searchcommands.h"
#include "ui/mainwindowanchors.h"
#include "ui/mainwindowunits.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace tarnivo {

namespace {

// The tab number is a template argument because the handler receives only the runtime services:
// each tab needs a function of its own. Tab 2, for example, pairs itemNames[2] with selectTab<2>.
template <std::size_t... Tab>
std::array<EventBinding, sizeof...(Tab)> pageBindings(const std::array<std::string, sizeof...(Tab)> &itemNames,
                                                      std::index_sequence<Tab...>)
{
    return {EventBinding{itemNames[Tab], Event::Select, commands::selectTab<int(Tab)>}...};
}

} // namespace

void onMainWindowCreated(RuntimeServices &runtime)
{
    for (const ui::AnchorRegistration &anchor : ui::mainWindowAnchors())
        layout::AnchorControl(runtime.windowHandle(anchor.control), anchor.anchorLeft, anchor.anchorTop,
                              anchor.anchorRight, anchor.anchorBottom);
    runtime.setTextProperty(ui::kHelpLabel, Property::Caption, helpText());
}

MainWindowBindings::MainWindowBindings(const std::array<std::string, ui::kEngineCount> &pageCaptions)
{
    // "页面/百度", "页面/Google" ...: the 页面 item of each engine tab, named as the runtime names
    // menu items.
    for (std::size_t tab = 0; tab < m_pageItemNames.size(); ++tab)
        m_pageItemNames[tab] = std::string(ui::kPageMenu) + '/' + pageCaptions[tab];
    m_bindings = {
        {ui::kMainWindow, Event::Create, onMainWindowCreated},
        {ui::kSearchAllButton, Event::Click, search::searchAll},
        {ui::kSearchCurrentTabButton, Event::Click, search::searchCurrentTab},
        {ui::kCompletionTimer, Event::Tick, search::completionTick},
        {"文件/保存当前页", Event::Select, commands::saveCurrentPage},
        {"文件/退出", Event::Select, commands::quit},
    };
    // The names must be complete by now and stay unchanged in m_pageItemNames, since the bindings
    // name their items by them.
    for (const EventBinding &page : pageBindings(m_pageItemNames, std::make_index_sequence<ui::kEngineCount>()))
        m_bindings.push_back(page);
    // The two search items share their handlers with the buttons above, so a change to either
    // handler affects both ways in.
    m_bindings.insert(m_bindings.end(),
                      {
                          {"搜索/搜本页", Event::Select, search::searchCurrentTab},
                          {"搜索/全搜", Event::Select, search::searchAll},
                          {"帮助/帮助内容", Event::Select, commands::showHelp},
                          {"帮助/作者网站", Event::Select, commands::openMakerSite},
                          {"帮助/关于", Event::Select, commands::showAbout},
                      });
}

} // namespace tarnivo
