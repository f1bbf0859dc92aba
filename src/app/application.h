#pragma once
// The program's runtime: the application object, the one off-the-record web profile that every
// browser view shares, the start window, the message loop and the release routine.
//
// Shutdown order: the windows and their views go first, then the profile, then the release
// routine, then the application object. A profile must outlive its pages.

#include "runtime/runtimeservices.h"

#include <memory>
#include <span>

class QApplication;
class QObject;
class QWebEngineProfile;

namespace tarnivo {

class BrowserOpener;
class FormWindow;

class Application final
{
public:
    using ReleaseRoutine = void (*)();

    // Keeps the environment as the user started the program (what the browser it opens gets), sets
    // up the process environment Qt WebEngine reads, then makes the application object. Without a
    // display to open it prints one line saying so and ends the process with exit code 1.
    Application(int &argc, char **argv);
    ~Application();

    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    void registerReleaseRoutine(ReleaseRoutine routine);
    // Builds the start window, shows it and runs its creation handler.
    FormWindow &createStartWindow(const WindowDefinition &definition, std::span<const EventBinding> bindings);
    // Runs the message loop until the start window has been closed, then tears down in order and
    // calls the release routine. Returns the exit code, 0.
    int run();

    // The shared profile; the first call starts the web engine.
    QWebEngineProfile *profile() const;

private:
    void tearDown();

    std::unique_ptr<QApplication> m_application;
    mutable std::unique_ptr<QObject> m_profile;           // made on first use, by the web engine's library
    mutable QWebEngineProfile *m_engineProfile = nullptr; // in m_profile
    std::unique_ptr<FormWindow> m_startWindow;
    std::unique_ptr<BrowserOpener> m_browserOpener;
    ReleaseRoutine m_releaseRoutine = nullptr;
    bool m_startWindowClosed = false;
    bool m_tornDown = false;
};

} // namespace tarnivo
