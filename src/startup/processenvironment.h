#pragma once
// The environment of the program's own process, set before the application object exists: the
// Chromium flags the web engine reads, the drawing's variables, the shader cache off and the pages
// following Qt's accessibility. Programs
// the program starts get the environment as the user started the program instead.

#include <QByteArray>
#include <QProcessEnvironment>

namespace tarnivo {

// Keeps the environment as it is now, as the user started the program; call before anything is set.
void recordStartEnvironment();
// The environment recorded above; the process's own where none was recorded.
QProcessEnvironment startEnvironment();

// Reads the user's Chromium flags once, sets this process's environment and puts the program's
// own flags after the user's.
void setUpProcessEnvironment();

// Puts more flags of the program's own after those in QTWEBENGINE_CHROMIUM_FLAGS, for what can only
// be decided once the application object exists; the web engine reads them when it starts.
void addOwnChromiumFlags(const QByteArray &ownFlags);

} // namespace tarnivo
