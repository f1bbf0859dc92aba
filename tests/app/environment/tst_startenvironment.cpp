// What the program starts gets the environment the user started the program with, not the one the
// program sets for itself: the default browser, opened through the desktop's real opener (a
// stand-in xdg-open first on PATH) by 作者网站, by the hyperlink boxes and by a page's new window,
// and the mail program a clicked mailto: link starts once the user says yes, see every variable
// the program sets as the user had it, or not at all where the user had not. HOME and what is
// found through it stay in the program's own environment as the user started it. Where nothing
// opens the address (no opener, or one that finds no browser) the user is told, over the window
// they clicked in, and nothing the opener says reaches the terminal.

#include "browserviews.h"
#include "mainwindowfixture.h"
#include "standarderror.h"
#include "standinopener.h"

#include "app/application.h"
#include "platform/controls/hyperlinkbox.h"
#include "platform/forms/formwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <unistd.h>

using namespace tarnivo;
using namespace tarnivo::testing;
using namespace Qt::StringLiterals;

namespace {

// Every variable the program sets for its own process.
QStringList programsVariables()
{
    QStringList variables;
    variables << u"QTWEBENGINE_CHROMIUM_FLAGS"_s << u"QT_XCB_GL_INTEGRATION"_s << u"QT_QUICK_BACKEND"_s
              << u"QT_WIDGETS_RHI"_s << u"MESA_SHADER_CACHE_DISABLE"_s << u"MESA_GLSL_CACHE_DISABLE"_s;
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // The pages follow a late screen reader by it in Qt WebEngine 6.4.
    variables << u"QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"_s;
#endif
    return variables;
}
const QStringList kProgramsVariables = programsVariables();
// What the program leaves as the user started it: session management, the file dialogs, fonts and
// the desktop's certificate database find their files through these.
const QStringList kFoundThroughHome{u"HOME"_s,           u"XDG_CONFIG_HOME"_s, u"XDG_CACHE_HOME"_s, u"XDG_DATA_HOME"_s,
                                    u"XDG_STATE_HOME"_s, u"XAUTHORITY"_s,      u"ICEAUTHORITY"_s};

QStringList described(const QProcessEnvironment &environment)
{
    QStringList variables;
    for (const QString &name : kProgramsVariables + kFoundThroughHome)
        variables << name + (environment.contains(name) ? u'=' + environment.value(name) : u" unset"_s);
    return variables;
}

enum class Way { MakersSite, MainWindowLink, AboutWindowLink, PagesNewWindow, MailtoLink };

// What xdg-open prints where it finds no browser.
const QByteArray kOpenersComplaint = "Couldn't find a suitable web browser!\nSet the BROWSER environment variable.\n";

// The message box that says an address could not be opened, shown over `window`.
QMessageBox *openingFailureOver(QWidget *window)
{
    auto *told = window->findChild<QMessageBox *>(u"openingFailure"_s);
    return told && told->isVisible() ? told : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Way)

class StartEnvironmentTest final : public QObject, private MainWindowFixture
{
    Q_OBJECT
public:
    StartEnvironmentTest(Application &application, const StandInOpener &opener, QProcessEnvironment user)
        : m_application(application), m_opener(opener), m_user(std::move(user))
    { }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(openMainWindow(m_application));
        // The program did set its own: otherwise there would be nothing to keep from the browser.
        QVERIFY(m_application.profile());
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        QVERIFY2(flags.contains("--lang=zh-CN") && flags.contains("--disable-gpu"), flags.constData());
        QCOMPARE(flags.contains("--no-sandbox"), geteuid() == 0);
        for (const QString &name : kProgramsVariables)
            QVERIFY2(qgetenv(qPrintable(name)) != m_user.value(name).toLocal8Bit(), qPrintable(name));
    }

    // With the web engine started: what is unset stays unset (libICE then finds its authority file
    // where the session manager wrote it, in XDG_RUNTIME_DIR), and HOME is the user's.
    void foundThroughHomeAsTheUserStartedTheProgram_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : kFoundThroughHome)
            QTest::newRow(qPrintable(name)) << name;
    }

    void foundThroughHomeAsTheUserStartedTheProgram()
    {
        QFETCH(QString, name);
        QVERIFY(m_application.profile());
        QCOMPARE(qEnvironmentVariableIsSet(qPrintable(name)), m_user.contains(name));
        QCOMPARE(qEnvironmentVariable(qPrintable(name)), m_user.value(name));
    }

    void browserGetsTheUsersEnvironment_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("address");
        QTest::newRow("作者网站") << Way::MakersSite << u"http://www.lumeca.com"_s;
        QTest::newRow("the main window's hyperlink box") << Way::MainWindowLink << u"http://www.adlumeca.com"_s;
        QTest::newRow("the About window's hyperlink box") << Way::AboutWindowLink << u"http://www.lumeca.com"_s;
        QTest::newRow("a page's new window") << Way::PagesNewWindow << u"http://elsewhere.example/new"_s;
        QTest::newRow("a mailto: link, answered yes") << Way::MailtoLink << u"mailto:someone@example.com"_s;
    }

    void browserGetsTheUsersEnvironment()
    {
        QFETCH(Way, way);
        QFETCH(QString, address);
        m_opener.clear();
        switch (way) {
        case Way::MakersSite: m_window->menuItem("帮助", "作者网站")->trigger(); break;
        case Way::MainWindowLink: QTest::mouseClick(m_window->control("超级链接框1"), Qt::LeftButton); break;
        case Way::AboutWindowLink:
            QVERIFY(whileAboutIsOpen(
                [](FormWindow &about) { QTest::mouseClick(about.control("超级链接框1"), Qt::LeftButton); }));
            break;
        case Way::PagesNewWindow:
        case Way::MailtoLink: {
            BrowserView *view = browserView(m_window->control("百度"));
            QVERIFY(view);
            QSignalSpy loaded(view, &QWebEngineView::loadFinished);
            // A page opens a window only in the user's click: a link over the whole page, clicked.
            const QString target = way == Way::PagesNewWindow ? u" target=_blank"_s : QString();
            const QString page = u"<title>opener</title><style>html,body,a{margin:0;height:100vh;display:block}"
                                 u"</style><a%1 href='%2'>new window</a>"_s.arg(target, address);
            view->setAddress(QByteArray("data:text/html,") + page.toUtf8().toPercentEncoding());
            QVERIFY(loaded.wait(30000));
            QWidget *content = view->focusProxy();
            QVERIFY(content);
            QTest::mouseClick(content, Qt::LeftButton, {}, content->rect().center());
            if (way == Way::MailtoLink) {
                // The program asks first, naming the address.
                QMessageBox *question = nullptr;
                const auto asked = [&question] {
                    for (QWidget *window : QApplication::topLevelWidgets())
                        if (window->isVisible() && window->objectName() == u"externalAddressQuestion"_s)
                            question = qobject_cast<QMessageBox *>(window);
                    return question != nullptr;
                };
                QTRY_VERIFY_WITH_TIMEOUT(asked(), 10000);
                QVERIFY2(question->text().contains(u"someone@example.com"_s), qPrintable(question->text()));
                question->button(QMessageBox::Yes)->click();
            }
            break;
        }
        }
        const std::optional<StandInOpener::Run> run = m_opener.waitForRun(30000);
        QVERIFY2(run, "the opener did not run");
        QCOMPARE(run->arguments, QStringList{address});
        QCOMPARE(described(run->environment), described(m_user));
        QCOMPARE(run->environment.value(u"PATH"_s), m_user.value(u"PATH"_s));
    }

    void userIsToldWhenOpeningFails_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<bool>("onPath"); // the stand-in is on PATH, and fails
        QTest::newRow("作者网站, no xdg-open on PATH") << Way::MakersSite << false;
        QTest::newRow("作者网站, an xdg-open that fails printing to stderr") << Way::MakersSite << true;
        QTest::newRow("the About window's hyperlink box, an xdg-open that fails") << Way::AboutWindowLink << true;
    }

    void userIsToldWhenOpeningFails()
    {
        QFETCH(Way, way);
        QFETCH(bool, onPath);
        m_opener.clear();
        const auto putBack = qScopeGuard([this] {
            m_opener.setOnPath(true);
            m_opener.setFailure({});
        });
        QVERIFY(m_opener.setOnPath(onPath));
        QVERIFY(m_opener.setFailure(onPath ? kOpenersComplaint : QByteArray()));
        const auto told = [](QWidget *window, const QString &address) {
            QMessageBox *box = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(box = openingFailureOver(window), 30000);
            QVERIFY2(box->text().contains(u"无法打开"_s) && box->text().contains(address), qPrintable(box->text()));
            box->button(QMessageBox::Ok)->click();
            QTRY_VERIFY(!openingFailureOver(window));
        };

        StandardErrorCapture terminal;
        QVERIFY(terminal.isValid());
        if (way == Way::MakersSite) {
            m_window->menuItem("帮助", "作者网站")->trigger();
            told(m_window, u"http://www.lumeca.com"_s);
        } else {
            QVERIFY(whileAboutIsOpen([&](FormWindow &about) {
                QTest::mouseClick(about.control("超级链接框1"), Qt::LeftButton);
                told(&about, u"http://www.lumeca.com"_s);
            }));
        }
        const QByteArray printed = terminal.end();
        QVERIFY2(!printed.contains("suitable web browser"), printed.constData());
        QCOMPARE(bool(m_opener.waitForRun(onPath ? 10000 : 0)), onPath);
    }

private:
    Application &m_application;
    const StandInOpener &m_opener;
    const QProcessEnvironment m_user;
};

int main(int argc, char **argv)
{
    const StandInOpener opener;
    if (!opener.isValid())
        qFatal("no stand-in opener");
    // The user's environment: their own Chromium flags, and none of the other variables the
    // program sets; software drawing asked for, so that the program sets every one on any machine.
    // On PATH the stand-in, and no folder with the machine's own opener: no real browser starts,
    // and with the stand-in taken away there is no opener at all.
    QStringList path{opener.folder()};
    for (const QString &folder : qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts)) {
        if (!QFileInfo(QDir(folder).filePath(u"xdg-open"_s)).isExecutable())
            path << folder;
    }
    qputenv("PATH", path.join(u':').toLocal8Bit());
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", R"(--host-resolver-rules="MAP * 127.0.0.1:9")");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    for (const char *name : {"QT_XCB_GL_INTEGRATION", "QT_QUICK_BACKEND", "QT_WIDGETS_RHI", "MESA_SHADER_CACHE_DISABLE",
                             "MESA_GLSL_CACHE_DISABLE", "MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR",
                             "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                             "XDG_DATA_HOME", "XDG_STATE_HOME", "ICEAUTHORITY", "BROWSER", "DEFAULT_BROWSER"})
        qunsetenv(name);
    const QProcessEnvironment user = QProcessEnvironment::systemEnvironment();
    Application application(argc, argv);
    StartEnvironmentTest test(application, opener, user);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startenvironment.moc"
