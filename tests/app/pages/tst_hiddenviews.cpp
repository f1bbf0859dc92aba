// Views whose tab is not showing finish their page, then sleep, and carry on where they were when
// their tab shows again. Seen on the wire, with the tab of 百度 showing until the last functions.
//
// A hidden view finishes its page before it sleeps: what the page's script asks for after the
// load event reaches the wire while the tab stays hidden, and the view is frozen only once the
// page is quiet. A page that keeps itself busy is frozen all the same, half a minute after the view
// was given its address.
//
// The pages of a search all, which tick without end, sleep half a minute after they were given
// their address. Asleep, their timers do not run, and when their tab shows again they carry on
// where they were, without a request sent again: every such page counts the ticks of a 100 ms
// timer (the first as it loads) and asks the server for "/tick?N&PATH" at each one, so a page that
// ticks while hidden, or that was loaded anew, shows.
//
// A page whose script never yields, or calls for dialogs without end, cannot be frozen: its process
// is ended, and the view says so; the window's own thread is not kept busy by it meanwhile.

#include "guitestmain.h"

#include "engineaddress.h"

#include "recordinghttpserver.h"
#include "wireaddress.h"
#include "wirefixture.h"

#include "app/application.h"
#include "app/startwindow.h"
#include "browserviews.h"
#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"
#include "search/enginetable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <signal.h>
#include <unistd.h>

using namespace tarnivo;
using namespace tarnivo::testing;

namespace {

// Quiet for this long, a hidden view must be frozen.
constexpr int kFrozenWhenQuietWithinMs = 8000;
// However busy its page, a hidden view is frozen this long after it was given its address.
constexpr int kFrozenAnywayWithinMs = 31000;
// A page whose process does not answer when it is to be frozen has that process ended within this:
// asked once, and once more should the window's thread have been busy meanwhile.
constexpr int kEndedWithinMs = 22000;

// Script fetches 1 s and 3 s after the load event, the second only once the first has come back.
const QByteArray kLateFetchesPage = R"(<!doctype html><html><body>results<script>
addEventListener('load', () => {
  setTimeout(() => fetch('/late/list?1').then(() => {
    setTimeout(() => { new Image().src = '/late/picture?3'; }, 2000);
  }), 1000);
});
</script></body></html>)";

// A redirect by script a second after the load event, to a page that fetches once it has loaded.
const QByteArray kRedirectingPage = R"(<!doctype html><html><body>moving<script>
addEventListener('load', () => setTimeout(() => location.replace('/moved/landed'), 1000));
</script></body></html>)";
const QByteArray kLandedPage = R"(<!doctype html><html><body>landed<script>
addEventListener('load', () => setTimeout(() => fetch('/moved/after?landed'), 500));
</script></body></html>)";

// Never quiet: they reload themselves, a moment after loading or as they load.
const QByteArray kReloadingPage = R"(<!doctype html><html><body>again<script>
setTimeout(() => location.reload(), 200);
</script></body></html>)";
const QByteArray kReloadingAsItLoadsPage = R"(<!doctype html><html><body>again<script>
location.reload();
</script></body></html>)";
// Never loaded: one of its pictures never comes.
const QByteArray kEndlessPage = R"(<!doctype html><html><body>waiting<img src="/endless/never">
<script>setInterval(() => { new Image().src = '/endless/tick'; }, 300);</script></body></html>)";

// Script that never yields (a loop, or dialogs one after another), a moment after the load event;
// each tells the server once it runs.
const QByteArray kSpinningPage = R"(<!doctype html><html><body>spinning<script>
addEventListener('load', () => setTimeout(() => {
  navigator.sendBeacon('/spin/running');
  for (;;) {}
}, 200));
</script></body></html>)";
const QByteArray kConfirmingPage = R"(<!doctype html><html><body>asking<script>
addEventListener('load', () => setTimeout(() => {
  for (let n = 1; ; ++n) {
    confirm('again?');
    if (n == 50) navigator.sendBeacon('/spin/running');
  }
}, 200));
</script></body></html>)";
// Dialogs of a frame the page made, called from the page.
const QByteArray kFrameAlertingPage = R"(<!doctype html><html><body>asking<script>
const frame = document.createElement('iframe');
document.body.append(frame);
const alert = frame.contentWindow.alert, prompt = frame.contentWindow.prompt;
addEventListener('load', () => setTimeout(() => {
  for (let n = 1; ; ++n) {
    alert.call(frame.contentWindow, 'again');
    prompt.call(frame.contentWindow, 'name?');
    if (n == 50) navigator.sendBeacon('/spin/running');
  }
}, 200));
</script></body></html>)";

// Nanoseconds a thread of this process has run, from the scheduler's account.
qint64 threadRunTime(qint64 thread)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/schedstat").arg(thread));
    return stat.open(QIODevice::ReadOnly) ? stat.readAll().split(' ').value(0).toLongLong() : -1;
}

// Whether a process still runs (a zombie has ended).
bool processRuns(qint64 process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    return fields.mid(fields.lastIndexOf(')') + 2, 1) != "Z";
}

bool isFrozen(const BrowserView *view)
{
    return view->page()->lifecycleState() == QWebEnginePage::LifecycleState::Frozen;
}

// How long the wire is watched for ticks: many periods of the pages' timer.
constexpr int kWatchTime = 1500;

const QByteArray kTickingPage = R"(<!doctype html><html><body>ticking<script>
var n = 0;
function tick() { n += 1; new Image().src = '/tick?' + n + '&' + encodeURIComponent(location.pathname); }
tick();
setInterval(tick, 100);
</script></body></html>)";

} // namespace

class HiddenViewsTest final : public QObject, private testing::WireFixture
{
    Q_OBJECT
public:
    HiddenViewsTest(Application &application, ReservedPort &port) : WireFixture(application, port) { }

private Q_SLOTS:
    void initTestCase()
    {
        m_server.setResponse("/late/results", {200, "text/html", kLateFetchesPage});
        m_server.setResponse("/late/list", {200, "text/plain", "one two three"});
        m_server.setResponse("/late/picture", {204, "image/gif", {}});
        m_server.setResponse("/moved/start", {200, "text/html", kRedirectingPage});
        m_server.setResponse("/moved/landed", {200, "text/html", kLandedPage});
        m_server.setResponse("/moved/after", {200, "text/plain", "after"});
        m_server.setResponse("/again", {200, "text/html", kReloadingPage});
        m_server.setResponse("/at-once", {200, "text/html", kReloadingAsItLoadsPage});
        m_server.setResponse("/endless/page", {200, "text/html", kEndlessPage});
        m_server.setResponse("/endless/tick", {204, "image/gif", {}});
        m_server.setFault("/endless/never", Fault::NeverAnswer);
        m_server.setResponse("/tick", {204, "image/gif", {}});
        connect(&m_server, &RecordingHttpServer::requestReceived, this, [this](const RecordedRequest &request) {
            if (request.path() == "/tick")
                m_lastTick[pageOf(request)] = qMax(m_lastTick.value(pageOf(request), 0), tickOf(request));
        });
        m_server.setResponse("/spin/loop", {200, "text/html", kSpinningPage});
        m_server.setResponse("/spin/confirm", {200, "text/html", kConfirmingPage});
        m_server.setResponse("/spin/frame", {200, "text/html", kFrameAlertingPage});
        m_server.setResponse("/spin/running", {204, "text/plain", {}});
        QVERIFY(openOnTheWire());
        m_tabs->setCurrentIndex(0);
    }

    void hiddenPageFinishesItsWork_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArrayList>("expected"); // every request, in order
        QTest::newRow("fetches 1 s and 3 s after load")
            << QByteArray("/late/results") << QByteArrayList{"/late/results", "/late/list?1", "/late/picture?3"};
        QTest::newRow("redirects itself by script after load")
            << QByteArray("/moved/start") << QByteArrayList{"/moved/start", "/moved/landed", "/moved/after?landed"};
    }

    void hiddenPageFinishesItsWork()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArrayList, expected);
        BrowserView *view = hiddenView("新浪");
        QVERIFY(view);
        m_server.clearRequests();
        view->setAddress("http://www.iask.com" + page);

        QTRY_VERIFY2_WITH_TIMEOUT(targets().size() >= expected.size(), targets().join('\n').constData(), 15000);
        QCOMPARE(targets(), expected);
        QVERIFY(!view->isVisible());
        // It sleeps once it has been quiet a while, and not before it is done.
        QElapsedTimer quiet;
        quiet.start();
        QTRY_VERIFY_WITH_TIMEOUT(isFrozen(view), kFrozenWhenQuietWithinMs);
        QVERIFY2(quiet.elapsed() >= 1000, QByteArray::number(quiet.elapsed()).constData());
        QCOMPARE(targets(), expected);
    }

    // A frozen view whose page process dies loads its page again on its own, its tab still hidden,
    // and the page finishes its work.
    void frozenViewReloadsAfterItsRendererDies()
    {
        BrowserView *view = hiddenView("搜狐");
        QVERIFY(view);
        view->setAddress("http://www.sogou.com/late/results");
        QTRY_VERIFY_WITH_TIMEOUT(hasPage(view) && isFrozen(view), kLoadTimeout);
        const qint64 process = view->page()->renderProcessPid();
        QVERIFY(process > 0);
        m_server.clearRequests();
        QSignalSpy gone(view->page(), &QWebEnginePage::renderProcessTerminated);
        QCOMPARE(::kill(pid_t(process), SIGKILL), 0);
        QVERIFY(gone.wait(kLoadTimeout));
        const QByteArrayList expected{"/late/results", "/late/list?1", "/late/picture?3"};
        QTRY_VERIFY2_WITH_TIMEOUT(targets().size() >= expected.size(), targets().join('\n').constData(), 15000);
        QCOMPARE(targets(), expected);
        QVERIFY(!view->isVisible());
        // And sleeps again once it has loaded.
        QTRY_VERIFY_WITH_TIMEOUT(isFrozen(view), kFrozenWhenQuietWithinMs);
    }

    // Pages that are never quiet, side by side: frozen all the same, and then silent.
    void busyHiddenPagesAreFrozenInTheEnd()
    {
        const QList<std::pair<const char *, QByteArray>> pages{
            {"Tom", "http://search.tom.com/again"},         // reloads itself in a loop
            {"一搜", "http://www.yeeyoo.com/at-once"},      // reloads itself as it loads
            {"中搜", "http://p.zhongsou.com/endless/page"}, // loads without end
        };
        QList<BrowserView *> views;
        QElapsedTimer given;
        given.start();
        for (const auto &[control, address] : pages) {
            BrowserView *view = hiddenView(control);
            QVERIFY(view);
            view->setAddress(address);
            views.append(view);
        }
        // Busy meanwhile, not asleep before its time.
        QTest::qWait(5000);
        QByteArrayList asleepEarly;
        QByteArrayList idle;
        for (qsizetype index = 0; index < views.size(); ++index) {
            if (isFrozen(views[index]))
                asleepEarly.append(pages[index].second);
            if (requestsTo(pages[index].second) < 3)
                idle.append(pages[index].second);
        }
        QCOMPARE(asleepEarly, QByteArrayList());
        QCOMPARE(idle, QByteArrayList());
        const auto awake = [&] {
            QByteArrayList list;
            for (qsizetype index = 0; index < views.size(); ++index)
                if (!isFrozen(views[index]))
                    list.append(pages[index].second);
            return list;
        };
        QTRY_COMPARE_WITH_TIMEOUT(awake(), QByteArrayList(), qMax<qint64>(0, kFrozenAnywayWithinMs - given.elapsed()));
        // Once frozen, its page asks for nothing more: it runs no script.
        QTest::qWait(500);
        m_server.clearRequests();
        QTest::qWait(2000);
        QByteArrayList asking;
        for (const auto &page : pages)
            if (requestsTo(page.second) > 0)
                asking.append(page.second);
        QCOMPARE(asking, QByteArrayList());
    }

    void pageThatNeverYieldsIsEnded_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("loop") << QByteArray("网易") << QByteArray("/spin/loop");
        QTest::newRow("confirm() without end") << QByteArray("雅虎") << QByteArray("/spin/confirm");
        QTest::newRow("a new frame's alert() and prompt()") << QByteArray("Google") << QByteArray("/spin/frame");
    }

    // Its tab hidden, a page's script that never yields keeps its process busy however the view
    // is frozen: the process is ended, and the view shows a page that says so and sleeps.
    void pageThatNeverYieldsIsEnded()
    {
        QFETCH(QByteArray, control);
        QFETCH(QByteArray, page);
        BrowserView *view = hiddenView(control);
        QVERIFY(view);
        m_server.clearRequests();
        view->setAddress("http://spin.example" + page);
        QTRY_VERIFY_WITH_TIMEOUT(targets().contains("/spin/running"), kLoadTimeout);
        const qint64 process = view->page()->renderProcessPid();
        QVERIFY(process > 0);

        // Suppressed, a page's dialogs leave the window's thread all but idle.
        const qint64 window = ::getpid();
        QElapsedTimer measured;
        const qint64 ranBefore = threadRunTime(window);
        measured.start();
        QTest::qWait(2000);
        const double share = double(threadRunTime(window) - ranBefore) / double(measured.nsecsElapsed());
        qInfo("the window's thread ran %.1f %% of the time the page spun", share * 100);
        QVERIFY2(share < 0.15, QByteArray::number(share).constData());

        QTRY_VERIFY_WITH_TIMEOUT(!processRuns(process), kFrozenWhenQuietWithinMs + kEndedWithinMs);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("网页已停止"), kLoadTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(isFrozen(view), kFrozenWhenQuietWithinMs + kEndedWithinMs);
        QVERIFY(!view->isVisible());
    }

    // A search all gives every view a page that ticks without end: hidden, each sleeps when its half
    // minute is up.
    void searchAllPagesSleepInTheEnd()
    {
        // The pages the functions above left in the views go first, so that nothing they still ask
        // for counts below.
        m_server.setResponse("/quiet", {200, "text/html", "quiet"});
        for (const char *control : {"新浪", "搜狐", "Tom", "一搜", "中搜"}) {
            BrowserView *view = browserView(m_window->control(control));
            QVERIFY(view);
            view->setAddress("http://quiet.example.com/quiet");
            QTRY_COMPARE_WITH_TIMEOUT(view->url().path(), QStringLiteral("/quiet"), kLoadTimeout);
        }
        m_server.clearRequests();

        auto *searchAll = qobject_cast<QPushButton *>(m_window->control("按钮1"));
        QVERIFY(m_tabs && searchAll);

        // Every page 全搜 loads ticks.
        const Text query = m_window->services().textProperty("编辑框1", Property::Content);
        QByteArrayList pages{"www.lumeca.com /gg/so1.htm", "www.lumeca.com /"};
        for (int tab : search::kSearchOrder)
            pages.append(onTheWire(imageSearchOf(search::definedEngines()[std::size_t(tab)], query)));
        for (const QByteArray &page : std::as_const(pages))
            m_server.setResponse(page.mid(page.indexOf(' ') + 1).split('?').constFirst(),
                                 {200, "text/html", kTickingPage});

        QTest::mouseClick(searchAll, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(pageRequests().size() >= pages.size(), kLoadTimeout);
        QCOMPARE(pageRequests().size(), pages.size());
        // Never quiet, they sleep only when their half minute is up.
        QTRY_VERIFY_WITH_TIMEOUT(hiddenViewsAsleep(), kLoadTimeout + 10000);
        // The page's process hears of it a moment later: ticks sent meanwhile are not the sleeper's.
        QTest::qWait(500);
    }

    void hiddenViewsDoNotTick()
    {
        m_server.clearRequests();
        QTest::qWait(kWatchTime);
        const QByteArray showing = pageOf(currentView());
        QVERIFY2(ticksFrom(showing).size() >= 5, showing.constData());
        for (BrowserView *view : tabViews()) {
            if (view == currentView())
                continue;
            QVERIFY(hasPage(view));
            QVERIFY2(ticksFrom(pageOf(view)).isEmpty(), pageOf(view).constData());
        }
        QCOMPARE(pageRequests(), QByteArrayList());
    }

    void shownViewCarriesOn_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("3 网易") << 3;
        QTest::newRow("8 一搜") << 8;
        QTest::newRow("9 Lumeca home") << 9;
        QTest::newRow("0 百度, shown before") << 0;
    }

    void shownViewCarriesOn()
    {
        QFETCH(int, tab);
        BrowserView *before = currentView();
        const QByteArray beforePage = pageOf(before);
        QVERIFY(tab != m_tabs->currentIndex());
        QTest::qWait(300); // ticks of the view shown so far, whose last one is counted

        m_server.clearRequests();
        m_tabs->tabBar()->setCurrentIndex(tab);
        BrowserView *shown = currentView();
        QVERIFY(shown && shown != before);
        const QByteArray page = pageOf(shown);
        QVERIFY(page != beforePage);
        const int lastTick = m_lastTick.value(page, 0);
        QVERIFY2(lastTick > 0, page.constData()); // it ticked as it loaded

        QTRY_VERIFY_WITH_TIMEOUT(ticksFrom(page).size() >= 3, 5000);
        // Asleep, its timer did not run; awake, the same page counts on: nothing was loaded again.
        QCOMPARE(ticksFrom(page).constFirst(), lastTick + 1);
        QVERIFY(ticksFrom(page).size() < 30);
        QTest::qWait(kWatchTime);
        QCOMPARE(pageRequests(), QByteArrayList());
        // The view that went out of sight sleeps from its next tick on, at most.
        m_server.clearRequests();
        QTest::qWait(kWatchTime);
        QVERIFY2(ticksFrom(beforePage).isEmpty(), beforePage.constData());
        QVERIFY(ticksFrom(page).size() >= 5);
    }

private:
    BrowserView *hiddenView(const char *control) const
    {
        BrowserView *view = browserView(m_window->control(control));
        return view && !view->isVisible() ? view : nullptr;
    }

    // The targets of the requests since the last clear, icons left out.
    QByteArrayList targets() const
    {
        QByteArrayList list;
        for (const RecordedRequest &request : m_server.requests())
            if (request.path() != "/favicon.ico")
                list.append(request.target);
        return list;
    }

    // How many requests went to the host of `address`, icons left out.
    int requestsTo(const QByteArray &address) const
    {
        const QByteArray host = QUrl::fromEncoded(address).host().toLatin1();
        int count = 0;
        for (const RecordedRequest &request : m_server.requests())
            if (request.host() == host && request.path() != "/favicon.ico")
                ++count;
        return count;
    }

    // Every view on a tab page, one per tab.
    QList<BrowserView *> tabViews() const { return browserViews(m_tabs, Qt::FindDirectChildrenOnly); }

    BrowserView *currentView() const
    {
        for (BrowserView *view : tabViews())
            if (view->isVisible())
                return view;
        return nullptr;
    }

    bool hiddenViewsAsleep() const
    {
        for (BrowserView *view : tabViews()) {
            if (!view->isVisible()
                && (!hasPage(view) || view->page()->lifecycleState() != QWebEnginePage::LifecycleState::Frozen))
                return false;
        }
        return true;
    }

    // The page a tick came from, and the page a view shows: "host path".
    static QByteArray pageOf(const RecordedRequest &tick)
    {
        return tick.host() + ' ' + QByteArray::fromPercentEncoding(tick.query().mid(tick.query().indexOf('&') + 1));
    }
    static QByteArray pageOf(const BrowserView *view)
    {
        return view->url().host().toLatin1() + ' ' + view->url().path(QUrl::FullyEncoded).toLatin1();
    }
    static int tickOf(const RecordedRequest &tick) { return tick.query().split('&').constFirst().toInt(); }

    // The tick numbers a page sent since the last clear, in order.
    QList<int> ticksFrom(const QByteArray &page) const
    {
        QList<int> ticks;
        for (const RecordedRequest &request : m_server.requests())
            if (request.path() == "/tick" && pageOf(request) == page)
                ticks.append(tickOf(request));
        return ticks;
    }

    // Requests for anything but ticks and icons.
    QByteArrayList pageRequests() const
    {
        QByteArrayList requests;
        for (const RecordedRequest &request : m_server.requests())
            if (request.path() != "/tick" && request.path() != "/favicon.ico")
                requests.append(request.host() + ' ' + request.target);
        return requests;
    }

    QHash<QByteArray, int> m_lastTick; // the highest tick of each page so far
};

TARNIVO_WIRE_TEST_MAIN(HiddenViewsTest)
#include "tst_hiddenviews.moc"
