#pragma once
// The Chromium flags that the web engine reads from QTWEBENGINE_CHROMIUM_FLAGS: the user's own, and
// the program's, which go after the user's and yield to a flag of the user's of the same name.

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>

namespace tarnivo {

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

} // namespace tarnivo
