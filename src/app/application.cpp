#include "app/application.h"

#include "platform/accessibility/accessibility.h"
#include "platform/controls/viewslot.h"
#include "platform/controls/webmodule.h"
#include "platform/forms/formwindow.h"
#include "runtime/text.h"
#include "runtime/viewaddress.h"
#include "startup/browseropener.h"
#include "startup/chinesetranslations.h"
#include "startup/descriptortable.h"
#include "startup/messages.h"
#include "startup/processenvironment.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string_view>
#include <utility>

namespace tarnivo {

namespace {

// The addresses the program hands to the desktop's opener: web addresses to the default browser,
// and a mailto: link the user said yes to, to the mail program. Each is started with the user's own
// environment, never through Qt's own opener, which would hand on the program's.
QStringList openedSchemes()
{
    QStringList schemes;
    for (std::string_view scheme : kWebSchemes)
        schemes << QString::fromLatin1(scheme);
    return schemes << QStringLiteral("mailto");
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

// Tells the user that an address could not be opened, over the window they are working in,
// without waiting: the opener answers after the click that asked for it.
void showOpeningFailure(const QString &message, QWidget *fallbackParent)
{
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    if (!parent)
        parent = fallbackParent;
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("无法打开"), message, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("openingFailure"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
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
    recordStartEnvironment();
    reserveDescriptorTable();
    exitUnlessDisplayNamed();
    setUpProcessEnvironment();
    setUpQuietMessages();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The program keeps nothing between runs, not even the views' compiled shaders.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    holdMessages();
    m_application = std::make_unique<QApplication>(argc, argv);
    releaseHeldMessages();
    QApplication::setApplicationName(QStringLiteral("Tarnivo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.lumeca.Tarnivo"));
    QApplication::setQuitOnLastWindowClosed(false);
    m_browserOpener = std::make_unique<BrowserOpener>(startEnvironment());
    for (const QString &scheme : openedSchemes())
        QDesktopServices::setUrlHandler(scheme, m_browserOpener.get(), "openUrl");
    QObject::connect(
        m_browserOpener.get(), &BrowserOpener::openingFailed, m_application.get(),
        [this](const QUrl &, const QString &message) { showOpeningFailure(message, m_startWindow.get()); });
    setUpFonts();
    loadChineseTranslations();
    installAccessibleRoles();
    followAccessibilityStatus();
    // The web engine starts with the first profile, after this: a flag that depends on the
    // session still reaches it.
    addOwnChromiumFlags(accessibilityChromiumFlags(assistiveTechnologyActive()));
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
    // The program's icon is the start window's: every window without an icon of its own (the About
    // window) shows it in its title bar and the task bar.
    if (!definition.icon.empty())
        QApplication::setWindowIcon(QIcon(qs(definition.icon)));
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
    // The web engine starts once the window has painted, so the window never waits for it. Then
    // each view sets up its page, one per pass of the event loop so that typing is not held up:
    // the first search is always a 全搜, which loads every view, and finds their renderers started.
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
    for (const QString &scheme : openedSchemes())
        QDesktopServices::unsetUrlHandler(scheme);
    m_browserOpener.reset();
    if (m_releaseRoutine)
        m_releaseRoutine();
    m_application.reset();
}

} // namespace tarnivo
