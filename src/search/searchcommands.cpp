#include "search/searchcommands.h"

#include "search/enginetable.h"
#include "ui/mainwindowunits.h"

#include <QString>

namespace tarnivo::search {

namespace {

using namespace ui;

void setStatus(RuntimeServices &runtime, std::string_view utf8)
{
    runtime.setStatusPartText(kStatusBar, kStatusPart, toText(qs(utf8)));
}

// Reads the query box once for each query slot of the template, all before joining.
Text readQueryAndJoin(RuntimeServices &runtime, const AddressTemplate &address, QueryEncoding encoding)
{
    QList<Text> queries;
    for (int slot = 0; slot < address.querySlots(); ++slot)
        queries.append(runtime.textProperty(kQueryBox, Property::Content));
    return joinAddress(address, queries, encoding);
}

std::string_view viewOf(int tab)
{
    return kTabViews[static_cast<std::size_t>(tab)];
}

} // namespace

void searchAll(RuntimeServices &runtime)
{
    setStatus(runtime, kSearchStartedStatus);
    runtime.setIntProperty(kCompletionTimer, Property::Period, kCompletionDelay);
    runtime.setTextProperty(kAdvertView, Property::Address, advertPageAddress());
    for (int tab : kSearchOrder) {
        const Engine &engine = enginesInEffect()[static_cast<std::size_t>(tab)];
        const Text address = readQueryAndJoin(runtime, engine.imageSearch, engine.encoding);
        runtime.setTextProperty(viewOf(tab), Property::Address, address);
    }
    runtime.setTextProperty(kHomeView, Property::Address, homePageAddress());
}

void completionTick(RuntimeServices &runtime)
{
    runtime.setIntProperty(kSearchCurrentTabButton, Property::Disabled, 0);
    // The main window is shown already: showing it again changes nothing visible.
    runtime.setIntProperty(kMainWindow, Property::Visible, 1);
    runtime.setIntProperty(kStartPicture, Property::Visible, 0);
    runtime.setIntProperty(kHelpPanel, Property::Visible, 0);
    setStatus(runtime, kSearchFinishedStatus);
    runtime.setIntProperty(kCompletionTimer, Property::Period, 0);
}

void searchCurrentTab(RuntimeServices &runtime)
{
    setStatus(runtime, kSearchStartedStatus);
    // As the completion tick does: the main window is shown already.
    runtime.setIntProperty(kMainWindow, Property::Visible, 1);
    for (int tab = 0; tab < kEngineCount; ++tab) {
        // The current tab cannot change while the command runs; it is still read for every tab.
        if (runtime.intProperty(kTabControl, Property::CurrentTab) != tab)
            continue;
        const Engine &engine = enginesInEffect()[static_cast<std::size_t>(tab)];
        const Text address = readQueryAndJoin(runtime, engine.webSearch, engine.encoding);
        runtime.setTextProperty(viewOf(tab), Property::Address, address);
    }
    runtime.setTextProperty(kHomeView, Property::Address, homePageAddress());
    runtime.setIntProperty(kStartPicture, Property::Visible, 0);
    runtime.setIntProperty(kHelpPanel, Property::Visible, 0);
    setStatus(runtime, kSearchFinishedStatus);
}

} // namespace tarnivo::search
