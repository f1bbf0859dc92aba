#pragma once
// The real program's main window for a test: started as the program starts it, exposed on the
// display, with the controls that the tests click looked up. A test class derives from it.

#include "runtime/windowdefinition.h"

#include <functional>

class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace tarnivo {
class Application;
class FormWindow;
class TabControl;
} // namespace tarnivo

namespace tarnivo::testing {

class RecordingHttpServer;
class ReservedPort;

class MainWindowFixture
{
protected:
    // Starts the main window and waits until it is exposed. False if it did not show or a control
    // is missing.
    bool openMainWindow(Application &application);

    // Chooses "帮助/关于" and runs `inside` once the About window shows, then closes it if `inside`
    // left it open, so that a failed check cannot leave the command waiting. False when no About
    // window showed. The window is looked for among all windows, so that one that is not modal
    // fails the checks instead of leaving the command waiting.
    bool whileAboutIsOpen(const std::function<void(FormWindow &)> &inside);

    FormWindow *m_window = nullptr;
    QLineEdit *m_queryBox = nullptr;
    QPushButton *m_searchAll = nullptr;
    QPushButton *m_searchCurrentTab = nullptr;
    TabControl *m_tabs = nullptr;
    QTimer *m_timer = nullptr;
};

// The recording server on the port reserved before the web engine started, answering the icon
// requests that Chromium makes of every host on its own with 404.
bool listenForViews(RecordingHttpServer &server, ReservedPort &port);

// The control stands where its definition row puts it, on the parent it names (the client area
// for none), with the row's start states: shown (a control on a tab page only while its page is
// `currentPage`), enabled, taking the focus. A status bar is docked to the bottom of the client
// area at full width instead. Fails the running test where it differs.
void verifyStandsAsDefined(FormWindow &window, const ControlDefinition &definition, int currentPage = 0);

} // namespace tarnivo::testing
