#include "application.h"

#include "browserview.h"
#include "formwindow.h"
#include "homeenvironment.h"
#include "tabcontrol.h"
#include "webprofile.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QTimer>
#include <QWidget>

#include <functional>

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

// Runs a routine once, on the pass of the event loop after the window first painted.
class AfterFirstPaint final : public QObject
{
public:
    AfterFirstPaint(QWidget *window, std::function<void()> routine)
        : QObject(window)
        , m_routine(std::move(routine))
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

} // namespace

Application::Application(int &argc, char **argv)
{
    if (sandboxTurnedOff(geteuid()))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            combinedChromiumFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), WebProfile::chromiumFlags()));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Windows are drawn through the GPU from the start. A browser view draws that way once it has
    // a page, which it makes after the window shows, and Qt would then make the window's native
    // window anew: a flash, and a close request on its way to the old one is lost.
    if (!qEnvironmentVariableIsSet("QT_WIDGETS_RHI"))
        qputenv("QT_WIDGETS_RHI", "1");
    // The program keeps nothing between runs, not even the views' compiled shaders.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    setUpNothingUnderHomeEnvironment();
    m_application = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnivo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.lumeca.Tarnivo"));
    QApplication::setQuitOnLastWindowClosed(false);
    setUpFonts();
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
    // The web engine starts once the window has painted: the window shows without waiting for
    // it. A view that stays on screen whatever the tab (the advert strip) makes its page then
    // too, which sets up the drawing of views, so that a first search starts sooner; the views
    // on the tab pages make theirs when they are first used.
    new AfterFirstPaint(m_startWindow.get(), [this] {
        profile();
        for (BrowserView *view : m_startWindow->findChildren<BrowserView *>())
            if (view->isVisible() && !qobject_cast<TabControl *>(view->parentWidget()))
                view->prepare();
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
    if (!m_profile && !m_tornDown)
        m_profile = std::make_unique<WebProfile>();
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
