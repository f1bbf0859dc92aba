#include "menucommands.h"

#include "aboutwindowdefinition.h"
#include "enginetable.h"
#include "helptext.h"
#include "mainwindowunits.h"

#include <array>

namespace tarnivo::commands {

namespace {

constexpr char kHelpTitle[] = "帮助内容";

void onAboutWindowCreated(RuntimeServices &)
{
}

void closeAboutWindow(RuntimeServices &runtime)
{
    runtime.destroyWindow();
}

constexpr std::array kAboutBindings{
    EventBinding{"", Event::Create, onAboutWindowCreated},
    EventBinding{"按钮1", Event::Click, closeAboutWindow},
};

} // namespace

template <int Tab>
void selectTab(RuntimeServices &runtime)
{
    static_assert(Tab >= 0 && Tab < search::kEngineCount, "the menu selects engine tabs only");
    runtime.setIntProperty(ui::kTabControl, Property::CurrentTab, Tab);
}

template void selectTab<0>(RuntimeServices &);
template void selectTab<1>(RuntimeServices &);
template void selectTab<2>(RuntimeServices &);
template void selectTab<3>(RuntimeServices &);
template void selectTab<4>(RuntimeServices &);
template void selectTab<5>(RuntimeServices &);
template void selectTab<6>(RuntimeServices &);
template void selectTab<7>(RuntimeServices &);
template void selectTab<8>(RuntimeServices &);

void saveCurrentPage(RuntimeServices &runtime)
{
    // The current tab is read anew for every tab; it cannot change meanwhile, so at most one
    // view saves. Every tab has a view, the maker's home page on tab 9 included.
    for (const search::EngineRow &row : search::kEngineTable) {
        if (runtime.intProperty(ui::kTabControl, Property::CurrentTab) == row.tab)
            runtime.viewCommand(row.view, kSavePageCommand);
    }
}

void quit(RuntimeServices &runtime)
{
    runtime.destroyWindow();
}

void showHelp(RuntimeServices &runtime)
{
    // The panel's leading blank lines make room above its text; a message window needs none.
    Text text = helpText();
    while (text.startsWith("\r\n"))
        text.remove(0, 2);
    runtime.showMessage(toText(kHelpTitle), text);
}

void openMakerSite(RuntimeServices &runtime)
{
    runtime.shellOpen(search::homePageAddress());
}

void showAbout(RuntimeServices &runtime)
{
    runtime.showModal(aboutWindowDefinition(), kAboutBindings);
}

} // namespace tarnivo::commands
