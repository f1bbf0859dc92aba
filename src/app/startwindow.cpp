/*
 * Prepares the layout and the search engines before any window exists, then builds the main window
 * from definitions carrying those engines' captions. Problems found while reading are reported
 * only later.
 */
#include "app/startwindow.h"

#include "app/application.h"
#include "app/mainwindowhandlers.h"
#include "layout/anchoredlayout.h"
#include "platform/forms/formwindow.h"
#include "search/enginefile.h"

#include <QTimer>

#include <memory>

namespace tarnivo {

namespace {

std::unique_ptr<MainWindowMaking> g_mainWindowMaking;

} // namespace

FormWindow &startUp(Application &application)
{
    layout::StartAnchoredLayout();
    application.registerReleaseRoutine(layout::ReleaseAnchoredLayout);
    const search::EngineFileReading reading = search::readFirstEngineFile(search::engineFilePlaces());
    search::putInEffect(reading.engines);
    auto making = std::make_unique<MainWindowMaking>(reading.engines);
    // The new definitions stay in the local pointer until this returns, so the ones an earlier
    // window refers to outlive it. Moving the pointer afterwards leaves the objects in place.
    FormWindow &window = application.createStartWindow(making->definition.window(), making->bindings.bindings());
    // The window of an earlier start, if there was one, is gone now.
    g_mainWindowMaking = std::move(making);
    if (const QString message = search::problemMessage(reading); !message.isEmpty()) {
        // The window is the timer's context: if it is destroyed first, the call is dropped and the
        // captured reference is never used.
        QTimer::singleShot(0, &window, [&window, message] {
            window.services().showMessage(toText(search::kEngineFileMessageTitle), toText(message));
        });
    }
    return window;
}

} // namespace tarnivo
