#pragma once
// The commands of the main window's menu bar, and the About window's handlers. Each runs to its
// end on the GUI thread when its item is chosen, through RuntimeServices only. "搜本页" and "全搜"
// run the search commands themselves (search/searchcommands.h).

#include "runtime/runtimeservices.h"
#include "ui/enginetabs.h"
#include "ui/mainwindowunits.h"

#include <span>

namespace tarnivo::commands {

// "页面": one item per engine tab, 0 .. 8. Makes that tab current and nothing else.
template <int Tab>
void selectTab(RuntimeServices &runtime)
{
    static_assert(Tab >= 0 && Tab < ui::kEngineCount, "the menu selects engine tabs only");
    runtime.setIntProperty(ui::kTabControl, Property::CurrentTab, Tab);
}

// "文件/保存当前页": the view of the current tab saves the page it shows.
void saveCurrentPage(RuntimeServices &runtime);

// "文件/退出": closes the main window, which ends the program as closing it by its frame does.
void quit(RuntimeServices &runtime);

// "帮助/帮助内容": the help panel's text in a modal message window.
void showHelp(RuntimeServices &runtime);

// "帮助/作者网站": the maker's home page in the system's default web browser.
void openMakerSite(RuntimeServices &runtime);

// "帮助/关于": the About window, modal; returns once it has been closed.
void showAbout(RuntimeServices &runtime);

} // namespace tarnivo::commands
