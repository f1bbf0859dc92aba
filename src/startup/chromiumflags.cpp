#include "startup/chromiumflags.h"

#include <QList>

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

namespace {

struct ChromiumFlag {
    QByteArray name;  // without its dashes
    QByteArray value; // after the first "="; empty where it has none
};

// The user's flags one by one, split as Qt WebEngine splits them where no value is quoted.
QList<ChromiumFlag> chromiumFlags(const QByteArray &userFlags)
{
    QList<ChromiumFlag> flags;
    for (QByteArray flag : userFlags.simplified().split(' ')) {
        while (flag.startsWith('-'))
            flag.remove(0, 1);
        const qsizetype equals = flag.indexOf('=');
        flags.append(equals < 0 ? ChromiumFlag{flag, {}} : ChromiumFlag{flag.left(equals), flag.mid(equals + 1)});
    }
    return flags;
}

} // namespace

bool chromiumFlagGiven(const QByteArray &userFlags, std::initializer_list<QByteArrayView> names)
{
    const QList<ChromiumFlag> flags = chromiumFlags(userFlags);
    return std::any_of(flags.begin(), flags.end(), [names](const ChromiumFlag &flag) {
        return std::find(names.begin(), names.end(), flag.name) != names.end();
    });
}

bool chromiumLoggingAsked(const QByteArray &userFlags)
{
    return chromiumFlagGiven(userFlags, {"enable-logging", "log-level", "log-file", "v", "vmodule"});
}

QByteArray scriptEngineChromiumFlags(const QByteArray &userFlags)
{
    // Chromium reads one --js-flags, the last: a user who gives the script engine flags gets
    // exactly those.
    if (chromiumFlagGiven(userFlags, {"js-flags"}))
        return {};
    // On a 64-bit machine with 4 GB or more, V8 copies its built-in functions (1.4 MiB) next to
    // the code it compiles in every renderer, to call them with short jumps. Eleven views hold
    // eleven renderers: without the copy, each runs the one in the library that all of them share.
    return QByteArrayLiteral("--js-flags=--no-short-builtin-calls");
}

QByteArray chromiumFlagValue(const QByteArray &userFlags, QByteArrayView name)
{
    QByteArray value;
    for (const ChromiumFlag &flag : chromiumFlags(userFlags))
        if (flag.name == name)
            value = flag.value;
    return value;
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

QByteArray fontCacheChromiumFlags(const QByteArray &userFlags)
{
    // Blink opens a page's font face anew for every size of text set in it, and each opening holds
    // the face's tables in the page's process: 1 MiB for a large CJK face such as Noto Sans CJK,
    // for each size of Chinese text on the page. Without the size in its key, the sizes share one.
    constexpr QByteArrayView kFeature = "FontCacheNoSizeInKey";
    const QByteArray enabled = chromiumFlagValue(userFlags, "enable-features");
    if (featureListed(enabled, kFeature) || featureListed(chromiumFlagValue(userFlags, "disable-features"), kFeature))
        return {};
    // Chromium reads one --enable-features, the last: the user's features go on in ours.
    return "--enable-features=" + (enabled.isEmpty() ? QByteArray() : enabled + ',') + kFeature.toByteArray();
}

} // namespace tarnivo
