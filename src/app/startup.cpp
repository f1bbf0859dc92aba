#include "app/startup.h"

#include "app/application.h"
#include "app/mainwindowhandlers.h"
#include "layout/anchoredlayout.h"
#include "platform/forms/formwindow.h"
#include "search/enginefile.h"
#include "ui/mainwindowdefinition.h"

#include <QTimer>

#include <memory>

namespace tarnivo {

namespace {

std::array<std::string, ui::kTabCount> tabCaptions(const search::Engines &engines)
{
    std::array<std::string, ui::kTabCount> captions;
    for (std::size_t tab = 0; tab < captions.size(); ++tab)
        captions[tab] = tab < engines.size() ? engines[tab].caption : std::string(ui::kEngineTabs[tab].caption);
    return captions;
}

std::array<std::string, ui::kEngineCount> pageCaptions(const search::Engines &engines)
{
    std::array<std::string, ui::kEngineCount> captions;
    for (std::size_t tab = 0; tab < captions.size(); ++tab)
        captions[tab] = engines[tab].caption;
    return captions;
}

// The main window's definition and bindings with the captions of the engines in effect. A window
// keeps a reference to both, so they are kept until the next start or the end of the process.
struct MainWindowMaking {
    explicit MainWindowMaking(const search::Engines &engines)
        : definition(tabCaptions(engines)), bindings(pageCaptions(engines))
    { }
    MainWindowDefinition definition;
    MainWindowBindings bindings;
};

std::unique_ptr<MainWindowMaking> g_mainWindowMaking;

} // namespace

FormWindow &startUp(Application &application)
{
    layout::StartAnchoredLayout();
    application.registerReleaseRoutine(layout::ReleaseAnchoredLayout);
    const QString engineFile = search::findEngineFile();
    const search::EngineFileReading reading = search::readEngineFile(engineFile);
    search::putInEffect(reading.engines);
    auto making = std::make_unique<MainWindowMaking>(reading.engines);
    FormWindow &window = application.createStartWindow(making->definition.window(), making->bindings.bindings());
    // The window of an earlier start, if there was one, is gone now.
    g_mainWindowMaking = std::move(making);
    if (const QString message = search::problemMessage(engineFile, reading.problems); !message.isEmpty()) {
        QTimer::singleShot(0, &window, [&window, message] {
            window.services().showMessage(toText(search::kEngineFileMessageTitle), toText(message));
        });
    }
    return window;
}

} // namespace tarnivo
