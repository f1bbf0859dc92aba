#include "app/application.h"

#include "platform/controls/viewslot.h"
#include "platform/controls/webmodule.h"
#include "platform/forms/accessibility.h"
#include "platform/forms/formwindow.h"
#include "startup/chinesetranslations.h"
#include "startup/chromiumflags.h"
#include "startup/drawingchoice.h"
#include "startup/homeenvironment.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tarnivo {

namespace {

// Qt WebEngine's dump of its set-up at every start, and what pages write to their consoles
// (category "js"; the engines' scripts report errors of their own all the time). These rules rank
// below a QT_LOGGING_CONF file and QT_LOGGING_RULES, so a user who asks for either still gets it.
constexpr char kQuietLoggingRules[] = "qt.webenginecontext.info=false\njs=false";
// Chromium's own log: fatal messages only, unless the user's flags ask for more.
constexpr char kQuietChromiumLog[] = "--log-level=3";
// Chromium keeps a second zygote, outside the sandbox, to fork its GPU and utility processes
// quickly. Qt WebEngine runs its network and other services in the browser process, and draws
// without a GPU process where there is no GPU: that zygote would sit idle for the whole run (some
// 8 MiB of its own). Where a GPU process starts, it starts as a new process instead.
constexpr char kOneZygote[] = "--no-unsandboxed-zygote";

// A platform that draws without a window system (offscreen, vnc, ...) needs no display.
bool displayNamed()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

[[noreturn]] void exitWithoutDisplay(const QByteArray &line)
{
    std::fputs(line.constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

QByteArray cannotOpenDisplayLine()
{
    QByteArray name = qgetenv("DISPLAY");
    if (name.isEmpty())
        name = qgetenv("WAYLAND_DISPLAY");
    return "tarnivo: cannot open the display \"" + name + "\"; Tarnivo needs a graphical session";
}

// While the window system opens, Qt's messages are held back: should it fail, Qt would print a
// page of advice and abort with a core dump; the user gets one line instead. Once it is open,
// the held messages go out as they came.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};
QList<HeldMessage> g_heldMessages;

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg)
        exitWithoutDisplay(cannotOpenDisplayLine());
    g_heldMessages.append({type, context.category, context.file, context.function, context.line, text});
}

void releaseHeldMessages()
{
    const QList<HeldMessage> held = std::exchange(g_heldMessages, {});
    for (const HeldMessage &message : held) {
        const QMessageLogger logger(message.file.constData(), message.line, message.function.constData(),
                                    message.category.isEmpty() ? "default" : message.category.constData());
        const QByteArray text = message.text.toLocal8Bit();
        switch (message.type) {
        case QtDebugMsg: logger.debug("%s", text.constData()); break;
        case QtInfoMsg: logger.info("%s", text.constData()); break;
        case QtWarningMsg: logger.warning("%s", text.constData()); break;
        case QtCriticalMsg: logger.critical("%s", text.constData()); break;
        case QtFatalMsg: break;
        }
    }
}

// The faces the window definitions name, mapped onto what the set-up installs.
void setUpFonts()
{
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
    // One brush face, never whatever else happens to be installed.
    QFont::insertSubstitution(QStringLiteral("汉鼎繁淡古"), QStringLiteral("AR PL UKai CN"));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(12);
    QApplication::setFont(font);
}

// The kernel driver behind each DRM render node of the machine.
std::vector<std::string> renderNodeDrivers()
{
    std::vector<std::string> drivers;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string node = entry.path().filename().string();
        if (node.rfind("renderD", 0) != 0)
            continue;
        const std::filesystem::path driver = std::filesystem::read_symlink("/sys/class/drm/" + node + "/device/driver",
                                                                           error);
        drivers.push_back(error ? std::string() : driver.filename().string());
    }
    return drivers;
}

// Decides how windows and views draw, before the application object exists; returns the Chromium
// flags that go with it.
QByteArray setUpDrawing(const QByteArray &userChromiumFlags)
{
    const EnvironmentLookup environment = [](const std::string &name) -> std::optional<std::string> {
        if (!qEnvironmentVariableIsSet(name.c_str()))
            return std::nullopt;
        return qgetenv(name.c_str()).toStdString();
    };
    const Drawing drawing = chooseDrawing(renderNodeDrivers(), environment);
    for (const auto &[name, value] : drawingEnvironment(drawing, environment))
        qputenv(name.c_str(), QByteArray::fromStdString(value));
    return QByteArray::fromStdString(drawingChromiumFlags(drawing, userChromiumFlags.toStdString()));
}

// Without an OpenGL integration Qt and the web engine each say once that there is no OpenGL,
// which is what was asked for: those two lines are left out, everything else goes on as before.
QtMessageHandler g_nextMessageHandler = nullptr;

void leaveOutNoOpenGlNotices(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && (message.startsWith(QLatin1String("QXcbIntegration: Cannot create platform OpenGL context"))
            || message.startsWith(QLatin1String("No suitable graphics backend found"))))
        return;
    if (g_nextMessageHandler)
        g_nextMessageHandler(type, context, message);
}

// Runs a routine once, on the pass of the event loop after the window first painted.
class AfterFirstPaint final : public QObject
{
public:
    AfterFirstPaint(QWidget *window, std::function<void()> routine) : QObject(window), m_routine(std::move(routine))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                m_routine();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> m_routine;
};

// Every view's process and its channels take descriptors, and the kernel grows a process's
// descriptor table as it fills. Grown while other threads run, it first waits for them all to
// pass a quiescent point: 10 to 35 ms on the main thread, in the middle of the first search. Grown
// once here, while the program has one thread, it costs nothing and never shrinks.
void reserveDescriptorTable()
{
#ifdef Q_OS_UNIX
    constexpr rlim_t kDescriptors = 1024;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < 2)
        return;
    const int highest = int(std::min<rlim_t>(kDescriptors, limit.rlim_cur) - 1);
    const int any = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (any < 0)
        return;
    if (const int reserved = fcntl(any, F_DUPFD_CLOEXEC, highest); reserved >= 0)
        close(reserved);
    close(any);
#endif
}

// Prepares the first view now and the next one on the following pass of the event loop. A view
// already given an address by then, or deleted, is left as it is.
void prepareInTurn(QObject *context, QList<QPointer<ViewSlot>> views)
{
    while (!views.isEmpty() && !views.first())
        views.removeFirst();
    if (views.isEmpty())
        return;
    views.takeFirst()->prepare();
    QTimer::singleShot(0, context,
                       [context, views = std::move(views)]() mutable { prepareInTurn(context, std::move(views)); });
}

} // namespace

Application::Application(int &argc, char **argv)
{
    reserveDescriptorTable();
    if (!displayNamed())
        exitWithoutDisplay("tarnivo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                           "Tarnivo needs a graphical session");
    const QByteArray userFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    QByteArray ownFlags;
    // Turned off through Chromium's flag rather than QTWEBENGINE_DISABLE_SANDBOX: Qt reports that
    // variable as the user's choice on every start.
#ifdef Q_OS_UNIX
    // Only root runs without the sandbox; Windows has no such user, and the sandbox stays on.
    if (sandboxTurnedOff(geteuid()))
        ownFlags = combinedChromiumFlags(ownFlags, "--no-sandbox");
#endif
    if (!chromiumLoggingAsked(userFlags))
        ownFlags = combinedChromiumFlags(ownFlags, kQuietChromiumLog);
    ownFlags = combinedChromiumFlags(ownFlags, setUpDrawing(userFlags));
    ownFlags = combinedChromiumFlags(ownFlags, scriptEngineChromiumFlags(userFlags));
    ownFlags = combinedChromiumFlags(ownFlags, fontCacheChromiumFlags(userFlags));
    ownFlags = combinedChromiumFlags(ownFlags, kOneZygote);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", combinedChromiumFlags(userFlags, ownFlags));
    QLoggingCategory::setFilterRules(QString::fromLatin1(kQuietLoggingRules));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (qgetenv("QT_XCB_GL_INTEGRATION") == "none")
        g_nextMessageHandler = qInstallMessageHandler(leaveOutNoOpenGlNotices);
    // The program keeps nothing between runs, not even the views' compiled shaders.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    setUpNothingUnderHomeEnvironment();
    const QtMessageHandler previousHandler = qInstallMessageHandler(holdMessage);
    m_application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previousHandler);
    releaseHeldMessages();
    QApplication::setApplicationName(QStringLiteral("Tarnivo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.lumeca.Tarnivo"));
    QApplication::setQuitOnLastWindowClosed(false);
    setUpFonts();
    setUpLanguageAndAccessibility();
}

// The web engine starts with the first profile, after this: the flags that depend on the
// session still reach it.
void Application::setUpLanguageAndAccessibility()
{
    loadChineseTranslations();
    installAccessibleRoles();
    const QByteArray user = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QByteArray own = combinedChromiumFlags(languageChromiumFlags(user),
                                                 accessibilityChromiumFlags(assistiveTechnologyActive()));
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", combinedChromiumFlags(user, own));
}

Application::~Application()
{
    tearDown();
}

void Application::registerReleaseRoutine(ReleaseRoutine routine)
{
    m_releaseRoutine = routine;
}

FormWindow &Application::createStartWindow(const WindowDefinition &definition, std::span<const EventBinding> bindings)
{
    m_startWindow = std::make_unique<FormWindow>(definition, bindings, [this] { return profile(); });
    // A close that arrives before the loop runs (start-up may spin events) must still end it.
    QObject::connect(m_startWindow.get(), &FormWindow::closed, m_application.get(), [this] {
        m_startWindowClosed = true;
        // exit(), not quit(): Qt may refuse a quit while a window still counts as shown, and the
        // window is still closing here.
        QCoreApplication::exit(0);
    });
    m_startWindow->show();
    m_startWindow->runCreationHandler();
    // The web engine's library is loaded, and the engine started, once the window has painted:
    // the window shows without waiting for either. Then every view sets up its page, one view per
    // pass of the event loop so that keys typed meanwhile are not held up. Setting up a page's web
    // contents starts its renderer, and that is most of what a first search would otherwise do
    // between the click and its requests. Nothing is started that the first search would not
    // start: 按钮2 stays disabled until the first 全搜 has completed, so the first search loads
    // every view.
    new AfterFirstPaint(m_startWindow.get(), [this] {
        profile();
        QList<QPointer<ViewSlot>> views;
        for (ViewSlot *view : m_startWindow->findChildren<ViewSlot *>())
            views.append(view);
        prepareInTurn(m_startWindow.get(), std::move(views));
    });
    return *m_startWindow;
}

int Application::run()
{
    if (m_startWindow && !m_startWindowClosed)
        QApplication::exec();
    tearDown();
    return 0;
}

QWebEngineProfile *Application::profile() const
{
    if (!m_profile && !m_tornDown) {
        if (const WebModule *module = webModule())
            m_profile.reset(module->makeProfile(&m_engineProfile));
    }
    return m_profile ? m_engineProfile : nullptr;
}

void Application::tearDown()
{
    if (m_tornDown)
        return;
    m_tornDown = true;
    m_startWindow.reset();
    // Views that were closed late are deleted on the next pass of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_profile.reset();
    if (m_releaseRoutine)
        m_releaseRoutine();
    m_application.reset();
}

} // namespace tarnivo
