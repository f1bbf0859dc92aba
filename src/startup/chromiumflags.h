#pragma once
// The Chromium flags that the web engine reads from QTWEBENGINE_CHROMIUM_FLAGS: the user's own, read
// once into a ChromiumFlags value that every decision about the program's own flags reads, and the
// program's, which go after the user's and yield to a flag of the user's of the same name.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <initializer_list>

namespace tarnivo {

// The user's own Chromium flags, split as Qt WebEngine splits them: at blanks, with a quoted value
// one piece and its quotes gone, so that --host-resolver-rules="MAP * 127.0.0.1:8080" is one flag.
class ChromiumFlags final
{
public:
    struct Flag {
        QByteArray name;  // without its dashes
        QByteArray value; // after the first "="; empty where it has none
    };

    ChromiumFlags() = default;
    explicit ChromiumFlags(const QByteArray &userFlags);
    // The flags in QTWEBENGINE_CHROMIUM_FLAGS as it is now.
    static ChromiumFlags fromEnvironment();

    // The flags as the user wrote them.
    const QByteArray &text() const { return m_text; }
    const QList<Flag> &flags() const { return m_flags; }
    // Whether a flag of one of these names is given.
    bool given(std::initializer_list<QByteArrayView> names) const;
    // Whether a flag whose name starts with one of these is given.
    bool givenStartingWith(std::initializer_list<QByteArrayView> prefixes) const;
    // The value of the last flag of this name, empty where none has one.
    QByteArray value(QByteArrayView name) const;

private:
    QByteArray m_text;
    QList<Flag> m_flags;
};

// Chromium's sandbox stays on for a normal user; as root it cannot start, so it is turned off.
bool sandboxTurnedOff(unsigned effectiveUserId);
// The program's own Chromium flags go after whatever the user set, never in place of it.
QByteArray combinedChromiumFlags(const QByteArray &userFlags, const QByteArray &ownFlags);
// Whether the user's own Chromium flags ask for Chromium's log; otherwise it is kept off stderr.
bool chromiumLoggingAsked(const ChromiumFlags &user);
// The script engine's flags the program sets, none where the user set --js-flags.
QByteArray scriptEngineChromiumFlags(const ChromiumFlags &user);
// The feature that lets a page's text of one face share that face at every size, added to the
// user's own --enable-features; none where the user enabled or disabled it.
QByteArray fontCacheChromiumFlags(const ChromiumFlags &user);

} // namespace tarnivo
