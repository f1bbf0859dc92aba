#include "startup/chromiumflags.h"

#include <QProcess>
#include <QString>

#include <algorithm>

namespace tarnivo {

bool sandboxTurnedOff(unsigned effectiveUserId)
{
    return effectiveUserId == 0;
}

QByteArray combinedChromiumFlags(const QByteArray &userFlags, const QByteArray &ownFlags)
{
    const QByteArray user = userFlags.trimmed();
    const QByteArray own = ownFlags.trimmed();
    if (user.isEmpty())
        return own;
    if (own.isEmpty())
        return user;
    return user + ' ' + own;
}

ChromiumFlags::ChromiumFlags(const QByteArray &userFlags) : m_text(userFlags)
{
    for (const QString &piece : QProcess::splitCommand(QString::fromLocal8Bit(userFlags))) {
        QByteArray flag = piece.toLocal8Bit();
        while (flag.startsWith('-'))
            flag.remove(0, 1);
        const qsizetype equals = flag.indexOf('=');
        m_flags.append(equals < 0 ? Flag{flag, {}} : Flag{flag.left(equals), flag.mid(equals + 1)});
    }
}

ChromiumFlags ChromiumFlags::fromEnvironment()
{
    return ChromiumFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
}

bool ChromiumFlags::given(std::initializer_list<QByteArrayView> names) const
{
    return std::any_of(m_flags.begin(), m_flags.end(), [names](const Flag &flag) {
        return std::find(names.begin(), names.end(), flag.name) != names.end();
    });
}

bool ChromiumFlags::givenStartingWith(std::initializer_list<QByteArrayView> prefixes) const
{
    return std::any_of(m_flags.begin(), m_flags.end(), [prefixes](const Flag &flag) {
        return std::any_of(prefixes.begin(), prefixes.end(),
                           [&flag](QByteArrayView prefix) { return flag.name.startsWith(prefix); });
    });
}

QByteArray ChromiumFlags::value(QByteArrayView name) const
{
    QByteArray value;
    for (const Flag &flag : m_flags)
        if (flag.name == name)
            value = flag.value;
    return value;
}

bool chromiumLoggingAsked(const ChromiumFlags &user)
{
    return user.given({"enable-logging", "log-level", "log-file", "v", "vmodule"});
}

QByteArray scriptEngineChromiumFlags(const ChromiumFlags &user)
{
    // Chromium reads one --js-flags, the last: a user who gives the script engine flags gets
    // exactly those.
    if (user.given({"js-flags"}))
        return {};
    // On a 64-bit machine with 4 GB or more, V8 copies its built-in functions next to the code it
    // compiles in every renderer, to call them with short jumps (the README gives the size).
    // Eleven views hold eleven renderers: without the copy, each runs the one in the library that
    // all of them share.
    return QByteArrayLiteral("--js-flags=--no-short-builtin-calls");
}

namespace {

// Whether a list of Chromium features ("A,*B,C<Trial,D:param/value") names this one.
bool featureListed(const QByteArray &list, QByteArrayView feature)
{
    for (QByteArrayView entry : list.split(',')) {
        if (entry.startsWith('*'))
            entry = entry.sliced(1);
        for (char end : {'<', ':'})
            if (const qsizetype at = entry.indexOf(end); at >= 0)
                entry = entry.first(at);
        if (entry.trimmed() == feature)
            return true;
    }
    return false;
}

} // namespace

QByteArray fontCacheChromiumFlags(const ChromiumFlags &user)
{
    // Blink opens a page's font face anew for every size of text set in it, and each opening holds
    // the face's tables in the page's process, much memory for a large CJK face such as Noto Sans
    // CJK (the README gives the figure), for each size of Chinese text on the page. Without the size
    // in its key, the sizes share one.
    constexpr QByteArrayView kFeature = "FontCacheNoSizeInKey";
    const QByteArray enabled = user.value("enable-features");
    if (featureListed(enabled, kFeature) || featureListed(user.value("disable-features"), kFeature))
        return {};
    // Chromium reads one --enable-features, the last: the user's features go on in ours.
    return "--enable-features=" + (enabled.isEmpty() ? QByteArray() : enabled + ',') + kFeature.toByteArray();
}

} // namespace tarnivo
