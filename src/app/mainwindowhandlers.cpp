#include "mainwindowhandlers.h"

#include "anchoredlayout.h"
#include "helptext.h"
#include "mainwindowanchors.h"
#include "mainwindowunits.h"
#include "menucommands.h"
#include "searchcommands.h"

#include <array>

namespace tarnivo {

namespace {

constexpr std::array kBindings{
    EventBinding{ui::kMainWindow, Event::Create, onMainWindowCreated},
    EventBinding{ui::kSearchAllButton, Event::Click, search::searchAll},
    EventBinding{ui::kSearchCurrentTabButton, Event::Click, search::searchCurrentTab},
    EventBinding{ui::kCompletionTimer, Event::Tick, search::completionTick},
    EventBinding{"文件/保存当前页", Event::Select, commands::saveCurrentPage},
    EventBinding{"文件/退出", Event::Select, commands::quit},
    EventBinding{"页面/百度", Event::Select, commands::selectTab<0>},
    EventBinding{"页面/Google", Event::Select, commands::selectTab<1>},
    EventBinding{"页面/雅虎", Event::Select, commands::selectTab<2>},
    EventBinding{"页面/网易", Event::Select, commands::selectTab<3>},
    EventBinding{"页面/新浪", Event::Select, commands::selectTab<4>},
    EventBinding{"页面/搜狐", Event::Select, commands::selectTab<5>},
    EventBinding{"页面/Tom", Event::Select, commands::selectTab<6>},
    EventBinding{"页面/中搜", Event::Select, commands::selectTab<7>},
    EventBinding{"页面/一搜", Event::Select, commands::selectTab<8>},
    EventBinding{"搜索/搜本页", Event::Select, search::searchCurrentTab},
    EventBinding{"搜索/全搜", Event::Select, search::searchAll},
    EventBinding{"帮助/帮助内容", Event::Select, commands::showHelp},
    EventBinding{"帮助/作者网站", Event::Select, commands::openMakerSite},
    EventBinding{"帮助/关于", Event::Select, commands::showAbout},
};

} // namespace

void onMainWindowCreated(RuntimeServices &runtime)
{
    for (const ui::AnchorRegistration &anchor : ui::mainWindowAnchors())
        layout::AnchorControl(runtime.windowHandle(anchor.control), anchor.anchorLeft, anchor.anchorTop,
                              anchor.anchorRight, anchor.anchorBottom);
    runtime.setTextProperty(ui::kHelpLabel, Property::Caption, helpText());
}

std::span<const EventBinding> mainWindowBindings()
{
    return kBindings;
}

} // namespace tarnivo
