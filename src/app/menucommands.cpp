#include "app/menucommands.h"

#include "app/helptext.h"
#include "search/enginetable.h"
#include "ui/aboutwindowdefinition.h"
#include "ui/enginetabs.h"
#include "ui/mainwindowunits.h"

#include <array>

namespace tarnivo::commands {

namespace {

constexpr char kHelpTitle[] = "帮助内容";

// The About window's creation is bound like the main window's, but there is nothing to do: all its
// controls stand as the definition builds them, and none takes a text at run time (the main
// window's handler sets the help text and registers the anchors; this window has neither).
void onAboutWindowCreated(RuntimeServices &) { }

void closeAboutWindow(RuntimeServices &runtime)
{
    runtime.destroyWindow();
}

constexpr std::array kAboutBindings{
    EventBinding{"", Event::Create, onAboutWindowCreated},
    EventBinding{"按钮1", Event::Click, closeAboutWindow},
};

} // namespace

void saveCurrentPage(RuntimeServices &runtime)
{
    // The current tab is read anew for every tab; it cannot change meanwhile, so at most one
    // view saves. Every tab has a view, the maker's home page on tab 9 included.
    for (int tab = 0; tab < ui::kTabCount; ++tab) {
        if (runtime.intProperty(ui::kTabControl, Property::CurrentTab) == tab)
            runtime.viewCommand(ui::kTabViews[static_cast<std::size_t>(tab)], ViewCommand::SavePage);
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
