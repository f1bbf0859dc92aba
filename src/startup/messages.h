#pragma once
// What the program prints on the terminal: nothing on a normal run. Without a display it says so in
// one line, in Chinese where the terminal's locale can show it, and exits with code 1; while the
// window system opens, Qt's messages are held back, and the web engine's set-up dump, the pages'
// console and Chromium's log stay off unless the user asks.

#include <QByteArray>

namespace tarnivo {

// Ends the process, with one line and exit code 1, when no display is named for the window system.
void exitUnlessDisplayNamed();

// Qt WebEngine's set-up dump and the pages' consoles off, below any rules of the user's; the notices
// that there is no OpenGL left out where the program itself turned OpenGL off.
void setUpQuietMessages();

// Holds Qt's messages back while the application object opens the window system: should that fail,
// Qt would print a page of advice and abort with a core dump; the process ends with one line
// instead. releaseHeldMessages() then lets them go out as they came.
void holdMessages();
void releaseHeldMessages();

} // namespace tarnivo
