// Closing the program in the middle of things: during the 3-second wait, after a thousand quick
// clicks and a resize storm, while the server never answers, resets the connection or is sending
// 50 MB, and while the About window is open. Every time the message loop ends with exit code 0,
// the release routine runs once after the windows are gone, and nothing is said about profiles or
// pages still alive.
//
// One application per process: the test runs itself once per scenario ("--scenario NAME"), and
// reads what that process printed, Chromium's own lines included. The window is closed as a window
// manager closes it, with `tarnivo_xwindow close`, which waits until the window is gone: it runs beside
// the message loop, never blocking it.

#include "recordinghttpserver.h"
#include "startedprogram.h"

#include "app/application.h"
#include "layout/anchoredlayout.h"
#include "platform/forms/formwindow.h"
#include "startup/chromiumflags.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace tarnivo;
using namespace tarnivo::testing;
using namespace Qt::StringLiterals;

namespace {

constexpr int kLoadTimeout = 30000;
constexpr char kMainTitle[] = "Tarnivo—图片搜索";

// What Qt WebEngine says when a profile goes while a page still lives ("Release of profile
// requested but WebEnginePage still not deleted"), and the like.
const QRegularExpression kLifetimeComplaint(u"release of profile|still not deleted|still alive"_s,
                                            QRegularExpression::CaseInsensitiveOption);

int g_releaseCalls = 0;
bool g_windowsGoneAtRelease = false;
RecordingHttpServer *g_server = nullptr;
QList<QProcess *> g_closers;
QStringList g_closerFailures;
QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

// The release routine of the program, counted. The server and the window closers go here too:
// after the windows and the profile, so that connections still open stay open until then, and
// before the application object.
void countingRelease()
{
    ++g_releaseCalls;
    g_windowsGoneAtRelease = QApplication::topLevelWidgets().isEmpty();
    delete g_server;
    g_server = nullptr;
    for (QProcess *closer : std::as_const(g_closers)) {
        // Each saw the window it asked go away.
        const bool closed = closer->waitForFinished(15000) && closer->exitCode() == 0;
        const QString said = QString::fromUtf8(closer->readAllStandardError()).trimmed();
        qInfo("closer: %s", qPrintable(said));
        if (!closed)
            g_closerFailures << said;
        delete closer;
    }
    g_closers.clear();
    layout::ReleaseAnchoredLayout();
}

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

QByteArrayList received(const RecordingHttpServer &server)
{
    QByteArrayList requests;
    for (const RecordedRequest &request : server.requests()) {
        if (request.path() != "/favicon.ico")
            requests.append(request.host() + ' ' + request.target);
    }
    return requests;
}

FormWindow *aboutWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<FormWindow *>(widget);
        if (window && window->isVisible() && window->windowTitle() == u"关于"_s)
            return window;
    }
    return nullptr;
}

// Asks the main window of this process to close, as a window manager does, and returns at once;
// the closer ends when the window is gone, or after `seconds` with exit code 1.
QProcess *askToClose(int seconds)
{
    auto *closer = new QProcess;
    closer->start(QStringLiteral(TARNIVO_XWINDOW),
                  {u"close"_s, u"--timeout"_s, QString::number(seconds), u"--pid"_s,
                   QString::number(QCoreApplication::applicationPid()), QString::fromUtf8(kMainTitle)});
    return closer;
}

} // namespace

// The scenarios, each run in a process of its own.
class ShutdownScenarios final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void closeDuringTheWait()
    {
        bool waitingAtClose = false;
        runProgram([&](FormWindow &window, RecordingHttpServer &server) {
            clickAndWaitForRequests(window, server);
            QTimer *timer = window.timer("时钟1");
            QVERIFY(timer->isActive());
            connect(&window, &FormWindow::closed, this,
                    [&waitingAtClose, timer] { waitingAtClose = timer->isActive(); });
            closeFromOutside(window);
        });
        QVERIFY(waitingAtClose);
    }

    // A close asked for as soon as the window shows, and right after the first search, when the
    // views make their pages: it is never lost.
    void closeRightAfterStart()
    {
        runProgram([&](FormWindow &window, RecordingHttpServer &) { closeFromOutside(window); });
    }

    void closeRightAfterTheFirstSearch()
    {
        runProgram([&](FormWindow &window, RecordingHttpServer &) {
            QTest::mouseClick(window.control("按钮1"), Qt::LeftButton);
            closeFromOutside(window);
        });
    }

    void closeAfterThousandClicksAndResizeStorm()
    {
        runProgram([&](FormWindow &window, RecordingHttpServer &) {
            for (int click = 0; click < 1000; ++click)
                QTest::mouseClick(window.control("按钮1"), Qt::LeftButton);
            for (int step = 0; step < 200; ++step) {
                window.resize(step % 20 == 0 ? QSize(0, 0) : QSize((step * 37) % 1300, (step * 53) % 1000));
                if (step % 10 == 0)
                    QCoreApplication::processEvents();
                if (step % 50 == 25) {
                    window.showMinimized();
                    window.showNormal();
                }
            }
            window.resize(565, 504);
            closeFromOutside(window);
        });
    }

    void closeWhileTheServerNeverAnswers()
    {
        runProgram([&](FormWindow &window, RecordingHttpServer &server) {
            server.setFault(Fault::NeverAnswer);
            clickAndWaitForRequests(window, server);
            // A later search still goes out, with the first ones hanging.
            laterSearchGoesOut(window, server);
            closeFromOutside(window);
        });
    }

    void closeAfterTheServerResets()
    {
        runProgram([&](FormWindow &window, RecordingHttpServer &server) {
            server.setFault(Fault::Reset);
            clickAndWaitForRequests(window, server);
            QTest::qWait(500); // the error pages
            laterSearchGoesOut(window, server);
            closeFromOutside(window);
        });
    }

    void closeWhileTheServerSends50MB()
    {
        runProgram([&](FormWindow &window, RecordingHttpServer &server) {
            server.setFault(Fault::HugeBody);
            server.setHugeBodySize(50 * 1024 * 1024);
            clickAndWaitForRequests(window, server);
            // Closed with the bodies on their way.
            QTRY_VERIFY_WITH_TIMEOUT(server.hugeBodyBytesSent() > 20 * 1024 * 1024, kLoadTimeout);
            QVERIFY(server.hugeBodyBytesSent() < 11 * server.hugeBodySize());
            closeFromOutside(window);
        });
    }

    // A window blocked by a modal one cannot be closed: the request is refused, and the program
    // ends once the About window is closed and the main window is asked again.
    void closeRequestWhileAboutIsOpen()
    {
        bool refused = false;
        bool aboutReturned = false;
        runProgram([&](FormWindow &window, RecordingHttpServer &server) {
            clickAndWaitForRequests(window, server);
            // The About window's command returns once the window has closed; then the main window
            // is asked again.
            QTimer::singleShot(0, &window, [&] {
                window.menuItem("帮助", "关于")->trigger();
                aboutReturned = true;
                closeFromOutside(window);
            });
            // Runs inside the About window's command.
            QTimer::singleShot(0, &window, [&] {
                QTRY_VERIFY(aboutWindow());
                QPointer<FormWindow> about = aboutWindow();
                QVERIFY(QTest::qWaitForWindowExposed(about));
                std::unique_ptr<QProcess> closer(askToClose(2));
                QTRY_COMPARE_WITH_TIMEOUT(closer->state(), QProcess::NotRunning, 10000);
                const QByteArray said = closer->readAllStandardError();
                QVERIFY2(closer->exitCode() == 1 && said.contains("still open"), said.constData());
                refused = window.isVisible() && about && !aboutReturned;
                QTest::mouseClick(about->control("按钮1"), Qt::LeftButton);
            });
        });
        QVERIFY(refused);
        QVERIFY(aboutReturned);
    }

    // The program ends while the About window is open (the main window closed by the program, not
    // by a user, who cannot reach it): the About window goes with it.
    void mainWindowClosedWhileAboutIsOpen()
    {
        QPointer<FormWindow> about;
        runProgram([&](FormWindow &window, RecordingHttpServer &server) {
            clickAndWaitForRequests(window, server);
            QTimer::singleShot(0, &window, [&window] { window.menuItem("帮助", "关于")->trigger(); });
            QTimer::singleShot(0, &window, [&] {
                QTRY_VERIFY(aboutWindow());
                about = aboutWindow();
                QVERIFY(QTest::qWaitForWindowExposed(about));
                window.close();
            });
        });
        QVERIFY(!about);
    }

private:
    // Runs the program as its main() does, every host mapped onto a local server: `scenario` runs
    // once the window shows, and the message loop then runs until the window is closed.
    void runProgram(const std::function<void(FormWindow &, RecordingHttpServer &)> &scenario)
    {
        ReservedPort port;
        QVERIFY(port.isValid());
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                combinedChromiumFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), hostResolverRulesFlags(port.port())));
        g_previousHandler = qInstallMessageHandler(recordMessage);
        int exitCode = -1;
        bool stuck = false;
        {
            StartedProgram program;
            Application &application = program.application();
            g_server = new RecordingHttpServer;
            g_server->setResponse("/favicon.ico", {404, "text/plain", {}});
            const bool listening = g_server->listen(port);
            FormWindow &window = program.window();
            application.registerReleaseRoutine(countingRelease);
            QTimer::singleShot(0, &window, [&] {
                QVERIFY(listening);
                QVERIFY(QTest::qWaitForWindowExposed(&window));
                scenario(window, *g_server);
            });
            // Should the scenario fail or the close go astray, the test ends the loop itself.
            QTimer::singleShot(45000, &window, [&] {
                stuck = true;
                window.close();
            });
            exitCode = application.run();
        }
        qInstallMessageHandler(g_previousHandler);
        QVERIFY(!stuck);
        QCOMPARE(exitCode, 0);
        QCOMPARE(g_releaseCalls, 1);
        QVERIFY(g_windowsGoneAtRelease);
        QVERIFY2(g_closerFailures.isEmpty(), qPrintable(g_closerFailures.join(u'\n')));
        QVERIFY(layout::AnchorList().empty());
        for (const QString &warning : std::as_const(g_warnings))
            QVERIFY2(!warning.contains(kLifetimeComplaint), qPrintable(warning));
    }

    static void clickAndWaitForRequests(FormWindow &window, RecordingHttpServer &server)
    {
        server.clearRequests();
        QTest::mouseClick(window.control("按钮1"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(received(server).size() >= 11, kLoadTimeout);
    }

    static void laterSearchGoesOut(FormWindow &window, RecordingHttpServer &server)
    {
        const QByteArray later = "www.baidu.com /s?wd=later&cl=3";
        window.services().setTextProperty("编辑框1", Property::Content, toText("later"));
        server.clearRequests();
        window.menuItem("搜索", "搜本页")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(received(server).contains(later), kLoadTimeout);
    }

    // From within the message loop, once it runs.
    static void closeFromOutside(FormWindow &window)
    {
        QTimer::singleShot(0, &window, [] { g_closers << askToClose(20); });
    }
};

// Runs each scenario in a process of its own and reads what it printed.
class HardeningShutdownTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void endsCleanly_data()
    {
        QTest::addColumn<QString>("scenario");
        for (const char *scenario :
             {"closeRightAfterStart", "closeRightAfterTheFirstSearch", "closeDuringTheWait",
              "closeAfterThousandClicksAndResizeStorm", "closeWhileTheServerNeverAnswers", "closeAfterTheServerResets",
              "closeWhileTheServerSends50MB", "closeRequestWhileAboutIsOpen", "mainWindowClosedWhileAboutIsOpen"})
            QTest::newRow(scenario) << QString::fromLatin1(scenario);
    }

    void endsCleanly()
    {
        QFETCH(QString, scenario);
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), {u"--scenario"_s, scenario});
        QVERIFY(process.waitForStarted());
        QVERIFY(process.waitForFinished(60000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        const QString report = output.right(3000) + u"\n--- stderr ---\n"_s + errors.right(3000);
        QVERIFY2(process.exitStatus() == QProcess::NormalExit, qPrintable(report));
        QVERIFY2(process.exitCode() == 0, qPrintable(report));
        QVERIFY2(output.contains(u"PASS   : ShutdownScenarios::%1()"_s.arg(scenario)), qPrintable(report));
        QVERIFY2(!errors.contains(kLifetimeComplaint), qPrintable(report));
        // Qt's messages go to the test's log on stdout; what reaches stderr is written past Qt,
        // Chromium's own log among it, and a normal run writes none.
        QVERIFY2(errors.isEmpty(), qPrintable(report));
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--scenario") == 0) {
        ShutdownScenarios scenarios;
        char *arguments[] = {argv[0], argv[2], nullptr};
        int count = 2;
        return QTest::qExec(&scenarios, count, arguments);
    }
    QCoreApplication application(argc, argv);
    HardeningShutdownTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hardening_shutdown.moc"
