#pragma once
// The real program's main window for a test: started as the program starts it, exposed on the
// display, with the controls that the tests click looked up. A test class derives from it.

#include "windowdefinition.h"

class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace tarnivo {
class Application;
class FormWindow;
class TabControl;
}

namespace tarnivo::testing {

class RecordingHttpServer;
class ReservedPort;

class MainWindowFixture
{
protected:
    // Starts the main window and waits until it is exposed. False if it did not show or a control
    // is missing.
    bool openMainWindow(Application &application);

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
