#include "startup/processenvironment.h"

#include "startup/chinesetranslations.h"
#include "startup/chromiumflags.h"
#include "startup/drawingchoice.h"
#include "startup/homeenvironment.h"
#include "startup/utf8locale.h"

#include <QtGlobal>

#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tarnivo {

namespace {

// Chromium's own log: fatal messages only, unless the user's flags ask for more.
constexpr char kQuietChromiumLog[] = "--log-level=3";
// Chromium keeps a second zygote, outside the sandbox, to fork its GPU and utility processes
// quickly. Qt WebEngine runs its network and other services in the browser process, and draws
// without a GPU process where there is no GPU: that zygote would sit idle for the whole run,
// holding memory of its own (the README gives the figure). Where a GPU process starts, it starts as
// a new process instead.
constexpr char kOneZygote[] = "--no-unsandboxed-zygote";

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
constexpr char kPagesFollowAccessibility[] = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";
#endif

std::optional<QProcessEnvironment> &recorded()
{
    static std::optional<QProcessEnvironment> environment;
    return environment;
}

} // namespace

void recordStartEnvironment()
{
    recorded() = QProcessEnvironment::systemEnvironment();
}

QProcessEnvironment startEnvironment()
{
    return recorded().value_or(QProcessEnvironment::systemEnvironment());
}

void setUpProcessEnvironment()
{
    setUpUtf8CharacterType();
    const ChromiumFlags user = ChromiumFlags::fromEnvironment();
    QByteArray own;
    // Turned off through Chromium's flag rather than QTWEBENGINE_DISABLE_SANDBOX: Qt reports that
    // variable as the user's choice on every start.
#ifdef Q_OS_UNIX
    // Only root runs without the sandbox; Windows has no such user, and the sandbox stays on.
    if (sandboxTurnedOff(geteuid()))
        own = combinedChromiumFlags(own, "--no-sandbox");
#endif
    if (!chromiumLoggingAsked(user))
        own = combinedChromiumFlags(own, kQuietChromiumLog);
    own = combinedChromiumFlags(own, setUpDrawing(user));
    own = combinedChromiumFlags(own, scriptEngineChromiumFlags(user));
    own = combinedChromiumFlags(own, fontCacheChromiumFlags(user));
    own = combinedChromiumFlags(own, kOneZygote);
    own = combinedChromiumFlags(own, languageChromiumFlags(user));
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", combinedChromiumFlags(user.text(), own));
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // Qt WebEngine 6.4 follows Qt's accessibility into the pages only when this is set: without it,
    // a screen reader that starts after the program reads every page as an empty document. It costs
    // nothing while no assistive technology is active. Qt WebEngine 6.8 follows it by itself.
    if (!qEnvironmentVariableIsSet(kPagesFollowAccessibility))
        qputenv(kPagesFollowAccessibility, "1");
#endif
    setUpNothingUnderHomeEnvironment();
}

void addOwnChromiumFlags(const QByteArray &ownFlags)
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", combinedChromiumFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), ownFlags));
}

} // namespace tarnivo
