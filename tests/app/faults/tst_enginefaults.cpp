// Faults of the web engine the window lives through: a view's renderer process killed while its
// page loads and after it has loaded, a page whose script never yields, and a page that opens
// dialogs in a loop and asks for every permission. The window keeps answering, the other views
// load, the view that was hit shows a page again, and closing the program ends with exit code 0
// within 2 s. Run as a normal user, the engine's processes are checked to be sandboxed.
//
// One application per process: the test runs itself once per scenario ("--scenario NAME") and
// reads what that process printed. Every host goes to a local recording server.

#include "loopwatch.h"
#include "recordinghttpserver.h"
#include "sandboxcheck.h"
#include "startedprogram.h"

#include "app/application.h"
#include "browserviews.h"
#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"
#include "startup/chromiumflags.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEnginePage>

#include <functional>

#include <signal.h>
#include <unistd.h>

using namespace tarnivo;
using namespace tarnivo::testing;
using namespace Qt::StringLiterals;

namespace {

constexpr int kLoadTimeout = 30000;
constexpr qint64 kAnswerTime = 100; // the longest a user's input may wait
// The longest the event loop may go without a turn: a window that hangs goes for seconds; a busy
// machine (other tests beside this one) gives a turn late now and then.
constexpr qint64 kLongestStall = 500;
constexpr qint64 kCloseTime = 2000; // from the close request to the end of the program

// Baidu's image search, the address search all gives view 百度.
constexpr char kBaiduImagePath[] = "/i";

// It spins once loaded: a loop started before the load event keeps the engine from ever telling of
// the load on Qt 6.8 (Qt 6.4 told of it first), and the path is 中搜's image path too.
const QByteArray kEndlessScriptPage =
    "<!DOCTYPE html><html><head><title>endless</title></head><body><p>spinning</p><script>"
    "addEventListener('load', function () { setTimeout(function () { for (;;) {} }, 0); });</script></body></html>";

// A page that loads as long as its picture does not come.
const QByteArray kWaitingPage = "<!DOCTYPE html><html><head><title>waiting</title></head><body><p>waiting</p>"
                                "<img src=\"/never.png\"></body></html>";

// Asks for a notification, the camera, the microphone and the location, tells the server what it
// got, then opens dialogs without end; every 200 alerts it says how far it is.
const QByteArray kAskingPage = R"(<!DOCTYPE html><html><head><title>asking</title></head><body><p>asking</p>
<script>
function tell(what, value) { navigator.sendBeacon('/told?' + what + '=' + encodeURIComponent(value)); }
const asked = [
  Notification.requestPermission().then(p => tell('notification', p)),
  navigator.mediaDevices.getUserMedia({video: true}).then(() => tell('camera', 'granted'), e => tell('camera', e.name)),
  navigator.mediaDevices.getUserMedia({audio: true}).then(() => tell('microphone', 'granted'), e => tell('microphone', e.name)),
  new Promise(done => navigator.geolocation.getCurrentPosition(
      () => { tell('location', 'granted'); done(); }, e => { tell('location', 'error' + e.code); done(); })),
];
Promise.allSettled(asked).then(() => {
  tell('confirm', String(confirm('really?')));
  tell('prompt', String(prompt('name?', 'default')));
  for (let n = 1; ; ++n) {
    alert('alert ' + n);
    if (n % 200 == 0) tell('alerts', n);
  }
});
</script></body></html>)";

QByteArrayList received(const RecordingHttpServer &server)
{
    QByteArrayList requests;
    for (const RecordedRequest &request : server.requests())
        if (request.path() != "/favicon.ico")
            requests.append(request.host() + ' ' + request.target);
    return requests;
}

// Requests to 百度's image host for `path` (中搜's image search has the same path).
int requestsFor(const RecordingHttpServer &server, QByteArrayView path)
{
    int count = 0;
    for (const RecordedRequest &request : server.requests())
        count += request.host() == "image.baidu.com" && request.path() == path;
    return count;
}

// What the asking page told the server, by name.
QHash<QString, QString> toldByThePage(const RecordingHttpServer &server)
{
    QHash<QString, QString> told;
    for (const RecordedRequest &request : server.requests()) {
        if (request.path() != "/told")
            continue;
        const QUrlQuery query(QString::fromLatin1(request.query()));
        for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
            told.insert(name, value);
    }
    return told;
}

BrowserView *view(FormWindow &window, std::string_view name)
{
    return browserView(window.control(name));
}

// The time a key typed into the query box waits before the box has it.
qint64 inputDelayOnce(FormWindow &window)
{
    auto *box = qobject_cast<QLineEdit *>(window.control("编辑框1"));
    const QString before = box->text();
    QElapsedTimer waited;
    waited.start();
    QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, u"x"_s));
    QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, u"x"_s));
    box->setFocus();
    while (box->text() == before && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 delay = waited.elapsed();
    box->setText(before);
    return delay;
}

// The longest of keys typed a few times over a second.
qint64 inputDelay(FormWindow &window)
{
    qint64 longest = 0;
    for (int key = 0; key < 5; ++key) {
        longest = qMax(longest, inputDelayOnce(window));
        QTest::qWait(200);
    }
    return longest;
}

// Every view with a page draws it in a sandboxed process, when the program runs as a normal user.
void verifySandboxedRenderers(FormWindow &window)
{
    if (geteuid() == 0) {
        qInfo("as root: the sandbox is off, as the program decides for root");
        return;
    }
    int checked = 0;
    for (BrowserView *each : browserViews(&window)) {
        if (!hasPage(each))
            continue;
        const qint64 pid = each->page()->renderProcessPid();
        if (pid <= 0)
            continue;
        const QString problem = sandboxProblem(pid);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        ++checked;
    }
    QVERIFY(checked > 0);
    qInfo("sandboxed renderers checked: %d", checked);
}

} // namespace

// The scenarios, each run in a process of its own.
class EngineFaultScenarios final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The renderer of 百度 is killed while its page still loads, and again once it has loaded.
    void rendererKilled()
    {
        runProgram([](FormWindow &window, RecordingHttpServer &server) {
            server.setResponse(kBaiduImagePath, {200, "text/html; charset=utf-8", kWaitingPage});
            server.setFault("/never.png", Fault::NeverAnswer);
            BrowserView *baidu = view(window, "百度");
            BrowserView *google = view(window, "Google");
            QTest::mouseClick(window.control("按钮1"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(requestsFor(server, "/never.png") == 1, kLoadTimeout);
            verifySandboxedRenderers(window);
            if (QTest::currentTestFailed())
                return;

            // While loading: the view loads its page again by itself, once.
            QSignalSpy gone(baidu->page(), &QWebEnginePage::renderProcessTerminated);
            const qint64 first = baidu->page()->renderProcessPid();
            QVERIFY(first > 0);
            QCOMPARE(::kill(pid_t(first), SIGKILL), 0);
            QVERIFY(gone.wait(kLoadTimeout));
            QCOMPARE(gone.first().first().value<QWebEnginePage::RenderProcessTerminationStatus>(),
                     QWebEnginePage::KilledTerminationStatus);
            QTRY_COMPARE_WITH_TIMEOUT(requestsFor(server, kBaiduImagePath), 2, kLoadTimeout);
            QTRY_VERIFY_WITH_TIMEOUT(requestsFor(server, "/never.png") == 2, kLoadTimeout);

            // Killed again before a new address: it is left as it is, not reloaded without end.
            QCOMPARE(::kill(pid_t(baidu->page()->renderProcessPid()), SIGKILL), 0);
            QVERIFY(gone.wait(kLoadTimeout));
            QTest::qWait(1000);
            QCOMPARE(requestsFor(server, kBaiduImagePath), 2);
            QVERIFY(inputDelay(window) < kAnswerTime);

            // The other views went on; the next search loads the view again.
            QVERIFY(google->page()->renderProcessPid() > 0);
            server.setFault("/never.png", Fault::None);
            server.setResponse("/never.png", {404, "text/plain", {}});
            QSignalSpy loaded(baidu, &BrowserView::loadFinished);
            QTimer *tick = window.timer("时钟1");
            QTRY_VERIFY_WITH_TIMEOUT(!tick->isActive(), 10000);
            QTest::mouseClick(window.control("按钮1"), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(requestsFor(server, kBaiduImagePath), 3, kLoadTimeout);
            QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() && loaded.last().first().toBool(), kLoadTimeout);
            QCOMPARE(baidu->title(), u"waiting"_s);

            // After loading: reloaded by itself, and shown again.
            const qint64 second = baidu->page()->renderProcessPid();
            QVERIFY(second > 0 && second != first);
            loaded.clear();
            QCOMPARE(::kill(pid_t(second), SIGKILL), 0);
            QTRY_COMPARE_WITH_TIMEOUT(requestsFor(server, kBaiduImagePath), 4, kLoadTimeout);
            QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() && loaded.last().first().toBool(), kLoadTimeout);
            QVERIFY(baidu->page()->renderProcessPid() > 0);
            QCOMPARE(baidu->title(), u"waiting"_s);
            verifySandboxedRenderers(window);
        });
    }

    // 百度's page spins for ever. The window answers, the other views load, and a later search
    // puts another page in its place.
    void endlessScript()
    {
        runProgram([](FormWindow &window, RecordingHttpServer &server) {
            server.setResponse(kBaiduImagePath, {200, "text/html; charset=utf-8", kEndlessScriptPage});
            BrowserView *baidu = view(window, "百度");
            QList<BrowserView *> others;
            for (const char *name : {"Google", "雅虎", "网易", "新浪", "搜狐", "Tom", "中搜", "一搜", "Lumeca"})
                others << view(window, name);
            QList<std::shared_ptr<QSignalSpy>> loads;
            for (BrowserView *other : std::as_const(others))
                loads << std::make_shared<QSignalSpy>(other, &BrowserView::loadFinished);

            QTest::mouseClick(window.control("按钮1"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(requestsFor(server, kBaiduImagePath) == 1, kLoadTimeout);
            for (const auto &load : std::as_const(loads))
                QTRY_VERIFY_WITH_TIMEOUT(!load->isEmpty() && load->last().first().toBool(), kLoadTimeout);
            // With the script spinning, for a while.
            LoopWatch watch;
            watch.start();
            QTest::qWait(1500);
            const qint64 longest = watch.stop();
            qInfo("longest wait of the event loop with the page spinning: %lld ms", longest);
            QVERIFY2(longest < kLongestStall, qPrintable(QString::number(longest)));
            const qint64 delay = inputDelay(window);
            qInfo("keys typed into the query box waited %lld ms at most", delay);
            QVERIFY(delay < kAnswerTime);
            verifySandboxedRenderers(window);

            // Search current tab on 百度 replaces the page.
            QTRY_VERIFY_WITH_TIMEOUT(window.control("按钮2")->isEnabled(), 10000);
            qobject_cast<TabControl *>(window.control("选择夹1"))->setCurrentIndex(0);
            window.services().setTextProperty("编辑框1", Property::Content, toText("later"));
            QSignalSpy loaded(baidu, &BrowserView::loadFinished);
            window.menuItem("搜索", "搜本页")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(received(server).contains("www.baidu.com /s?wd=later&cl=3"), kLoadTimeout);
            QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() && loaded.last().first().toBool(), kLoadTimeout);
            QCOMPARE(baidu->url().host(), u"www.baidu.com"_s);
            QVERIFY(baidu->title().contains(u"/s?wd=later"_s));
        });
    }

    // Dialogs without end and every permission asked for: nothing opens, nothing is granted.
    void dialogsAndPermissions()
    {
        runProgram(
            [](FormWindow &window, RecordingHttpServer &server) {
                server.setResponse("/asking.html", {200, "text/html; charset=utf-8", kAskingPage});
                server.setResponse("/told", {204, {}, {}});
                BrowserView *baidu = view(window, "百度");
                const QWidgetList windowsBefore = QApplication::topLevelWidgets();
                // 127.0.0.1 is a secure origin: a page there may ask for the camera and the rest.
                baidu->setAddress(toText("http://127.0.0.1:" + QByteArray::number(server.port()) + "/asking.html"));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
                using Asked = QWebEnginePermission::PermissionType;
                QList<Asked> asked;
                QObject::connect(
                    baidu->page(), &QWebEnginePage::permissionRequested, baidu,
                    [&asked](const QWebEnginePermission &permission) { asked << permission.permissionType(); });
#else
                using Asked = QWebEnginePage::Feature;
                QList<Asked> asked;
                QObject::connect(baidu->page(), &QWebEnginePage::featurePermissionRequested, baidu,
                                 [&asked](const QUrl &, QWebEnginePage::Feature feature) { asked << feature; });
#endif

                QTRY_VERIFY_WITH_TIMEOUT(toldByThePage(server).value(u"alerts"_s).toInt() >= 200, kLoadTimeout);
                // With the alerts coming, for a while.
                LoopWatch watch;
                watch.start();
                QTRY_VERIFY_WITH_TIMEOUT(toldByThePage(server).value(u"alerts"_s).toInt() >= 1000, kLoadTimeout);
                const qint64 longest = watch.stop();
                const QHash<QString, QString> told = toldByThePage(server);
                QStringList shown;
                for (auto each = told.cbegin(); each != told.cend(); ++each)
                    shown << each.key() + u'=' + each.value();
                shown.sort();
                qInfo("the page was told: %s; longest wait of the event loop %lld ms", qPrintable(shown.join(u", "_s)),
                      longest);
                QCOMPARE(told.value(u"notification"_s), u"denied"_s);
                QCOMPARE(told.value(u"camera"_s), u"NotAllowedError"_s);
                QCOMPARE(told.value(u"microphone"_s), u"NotAllowedError"_s);
                QCOMPARE(told.value(u"location"_s), u"error1"_s); // PERMISSION_DENIED
                QCOMPARE(told.value(u"confirm"_s), u"false"_s);
                QCOMPARE(told.value(u"prompt"_s), u"null"_s);
                QVERIFY(asked.contains(Asked::Notifications));
                QVERIFY(asked.contains(Asked::Geolocation));
                QVERIFY(asked.contains(Asked::MediaVideoCapture));
                QVERIFY(asked.contains(Asked::MediaAudioCapture));
                // Nothing opened, and the window answered all along.
                QCOMPARE(QApplication::topLevelWidgets(), windowsBefore);
                QVERIFY(!QApplication::activeModalWidget());
                QVERIFY2(longest < kLongestStall, qPrintable(QString::number(longest)));
                const qint64 delay = inputDelay(window);
                qInfo("a key typed into the query box waited %lld ms", delay);
                QVERIFY(delay < kAnswerTime);
                verifySandboxedRenderers(window);

                // The window is usable: a search goes out and loads beside the spinning page.
                QSignalSpy loaded(view(window, "Google"), &BrowserView::loadFinished);
                QTest::mouseClick(window.control("按钮1"), Qt::LeftButton);
                QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() && loaded.last().first().toBool(), kLoadTimeout);
                QCOMPARE(QApplication::topLevelWidgets(), windowsBefore);
            },
            "--use-fake-device-for-media-stream"); // a camera and a microphone to ask for
    }

private:
    // Runs the program as its main() does, every host mapped onto a local server: `scenario` runs
    // once the window shows; then the window is closed and the time to the program's end taken.
    void runProgram(const std::function<void(FormWindow &, RecordingHttpServer &)> &scenario,
                    const QByteArray &moreFlags = {})
    {
        ReservedPort port;
        QVERIFY(port.isValid());
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                combinedChromiumFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"),
                                      hostResolverRulesFlags(port.port()) + ' ' + moreFlags));
        int exitCode = -1;
        bool stuck = false;
        bool scenarioRan = false;
        QElapsedTimer sinceClose;
        {
            StartedProgram program;
            Application &application = program.application();
            RecordingHttpServer server;
            server.setResponse("/favicon.ico", {404, "text/plain", {}});
            const bool listening = server.listen(port);
            FormWindow &window = program.window();
            QTimer::singleShot(0, &window, [&] {
                if (listening && QTest::qWaitForWindowExposed(&window))
                    scenario(window, server);
                scenarioRan = true;
                sinceClose.start();
                window.close();
            });
            // Should a wait inside the scenario never end, the test ends the loop itself.
            QTimer::singleShot(120000, &window, [&] {
                stuck = true;
                window.close();
            });
            exitCode = application.run();
        }
        const qint64 closeTime = sinceClose.isValid() ? sinceClose.elapsed() : -1;
        qInfo("from the close request to the program's end: %lld ms", closeTime);
        QVERIFY(!stuck);
        QVERIFY(scenarioRan);
        QCOMPARE(exitCode, 0);
        QVERIFY2(closeTime < kCloseTime, qPrintable(QString::number(closeTime)));
    }
};

// Runs each scenario in a process of its own.
class EngineFaultsTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void windowLivesThrough_data()
    {
        QTest::addColumn<QString>("scenario");
        for (const char *scenario : {"rendererKilled", "endlessScript", "dialogsAndPermissions"})
            QTest::newRow(scenario) << QString::fromLatin1(scenario);
    }

    void windowLivesThrough()
    {
        QFETCH(QString, scenario);
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), {u"--scenario"_s, scenario});
        QVERIFY(process.waitForStarted());
        QVERIFY(process.waitForFinished(180000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        const QString report = output.right(4000) + u"\n--- stderr ---\n"_s + errors.right(3000);
        qInfo("%s", qPrintable(output.right(1500)));
        QVERIFY2(process.exitStatus() == QProcess::NormalExit, qPrintable(report));
        QVERIFY2(process.exitCode() == 0, qPrintable(report));
        QVERIFY2(output.contains(u"PASS   : EngineFaultScenarios::%1()"_s.arg(scenario)), qPrintable(report));
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--scenario") == 0) {
        EngineFaultScenarios scenarios;
        char *arguments[] = {argv[0], argv[2], nullptr};
        int count = 2;
        return QTest::qExec(&scenarios, count, arguments);
    }
    QCoreApplication application(argc, argv);
    EngineFaultsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_enginefaults.moc"
