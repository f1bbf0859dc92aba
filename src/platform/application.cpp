#include "browserview.h"
#include <QTimer>
#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineCookieStore>
#include <cstdio>
#include "application.h"

#include "formwindow.h"
#include "webprofile.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include <unistd.h>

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

// The faces the window definitions name, mapped onto what the set-up installs.
void setUpFonts()
{
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
    QFont::insertSubstitutions(QStringLiteral("汉鼎繁淡古"),
                               {QStringLiteral("Z003"), QStringLiteral("URW Chancery L"),
                                QStringLiteral("AR PL UMing CN")});
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(12);
    QApplication::setFont(font);
}

} // namespace

Application::Application(int &argc, char **argv)
{
    if (sandboxTurnedOff(geteuid()))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            combinedChromiumFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), WebProfile::chromiumFlags()));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The program keeps nothing between runs, not even the views' compiled shaders.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    m_application = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnivo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.lumeca.Tarnivo"));
    QApplication::setQuitOnLastWindowClosed(false);
    setUpFonts();
    m_profile = std::make_unique<WebProfile>();
}

Application::~Application()
{
    tearDown();
}

void Application::registerReleaseRoutine(ReleaseRoutine routine)
{
    m_releaseRoutine = routine;
}

FormWindow &Application::createStartWindow(const WindowDefinition &definition,
                                           std::span<const EventBinding> bindings)
{
    m_startWindow = std::make_unique<FormWindow>(definition, bindings, profile());
    // A close that arrives before the loop runs (start-up may spin events) must still end it.
    QObject::connect(m_startWindow.get(), &FormWindow::closed, m_application.get(), [this] {
        m_startWindowClosed = true;
        QCoreApplication::quit();
    });
    m_startWindow->show();
    m_startWindow->runCreationHandler();
    const QByteArray experiment = qgetenv("TARNIVO_EXPERIMENT");
    if (!experiment.isEmpty()) {
        QTimer::singleShot(qEnvironmentVariableIntValue("TARNIVO_EXPERIMENT_DELAY"), m_startWindow.get(), [this, experiment] {
            QElapsedTimer t; t.start();
            if (experiment == "cookies") {
                profile()->cookieStore();
            } else if (experiment == "all" || experiment == "visible") {
                for (BrowserView *view : m_startWindow->findChildren<BrowserView *>())
                    if (experiment == "all" || view->isVisible())
                        view->prepare();
            } else {
                auto *page = new QWebEnginePage(profile(), m_startWindow.get());
                page->setUrl(QUrl(QString::fromLatin1(experiment)));
            }
            fprintf(stderr, "PROBE warm %s %.2f ms\n", experiment.constData(), t.nsecsElapsed() / 1e6);
        });
    }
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
    return m_profile ? m_profile->profile() : nullptr;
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
