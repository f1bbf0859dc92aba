#pragma once
// The program's runtime: the application object, the one off-the-record web profile that every
// browser view shares, the start window, the message loop and the release routine.
//
// Shutdown order: the windows and their views go first, then the profile, then the release
// routine, then the application object. A profile must outlive its pages.

#include "runtimeservices.h"

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>
#include <memory>
#include <span>

class QApplication;
class QObject;
class QWebEngineProfile;

namespace tarnivo {

class FormWindow;

// Chromium's sandbox stays on for a normal user; as root it cannot start, so it is turned off.
bool sandboxTurnedOff(unsigned effectiveUserId);
// The program's own Chromium flags go after whatever the user set, never in place of it.
QByteArray combinedChromiumFlags(const QByteArray &userFlags, const QByteArray &ownFlags);
// Whether the user's own Chromium flags hold a flag of one of these names (without its dashes).
bool chromiumFlagGiven(const QByteArray &userFlags, std::initializer_list<QByteArrayView> names);
// Whether the user's own Chromium flags ask for Chromium's log; otherwise it is kept off stderr.
bool chromiumLoggingAsked(const QByteArray &userFlags);
// The value of the last of the user's own Chromium flags of this name, empty where none has one.
QByteArray chromiumFlagValue(const QByteArray &userFlags, QByteArrayView name);
// The script engine's flags the program sets, none where the user set --js-flags.
QByteArray scriptEngineChromiumFlags(const QByteArray &userFlags);
// The feature that lets a page's text of one face share that face at every size, added to the
// user's own --enable-features; none where the user enabled or disabled it.
QByteArray fontCacheChromiumFlags(const QByteArray &userFlags);

class Application final
{
public:
    using ReleaseRoutine = void (*)();

    // Sets up the process environment Qt WebEngine reads, then makes the application object.
    // Without a display to open it prints one line saying so and ends the process with exit code 1.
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
    FormWindow *startWindow() const { return m_startWindow.get(); }

private:
    void setUpLanguageAndAccessibility();
    void tearDown();

    std::unique_ptr<QApplication> m_application;
    mutable std::unique_ptr<QObject> m_profile;  // made on first use, by the web engine's library
    mutable QWebEngineProfile *m_engineProfile = nullptr;  // in m_profile
    std::unique_ptr<FormWindow> m_startWindow;
    ReleaseRoutine m_releaseRoutine = nullptr;
    bool m_startWindowClosed = false;
    bool m_tornDown = false;
};

} // namespace tarnivo
