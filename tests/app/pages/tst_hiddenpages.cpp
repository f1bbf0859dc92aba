// A view whose tab is not showing finishes its page before it sleeps: what the page's script asks
// for after the load event reaches the wire while the tab stays hidden, and the view is frozen
// only once the page is quiet. A page that keeps itself busy is frozen all the same, half a minute
// after the view was given its address. Seen on the wire, with the tab of 百度 showing throughout.

#include "guitestmain.h"

#include "recordinghttpserver.h"
#include "wirefixture.h"

#include "app/application.h"
#include "browserviews.h"
#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <signal.h>

using namespace tarnivo;
using namespace tarnivo::testing;

namespace {

// Quiet for this long, a hidden view must be frozen.
constexpr int kFrozenWhenQuietWithinMs = 8000;
// However busy its page, a hidden view is frozen this long after it was given its address.
constexpr int kFrozenAnywayWithinMs = 31000;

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

bool isFrozen(const BrowserView *view)
{
    return view->page()->lifecycleState() == QWebEnginePage::LifecycleState::Frozen;
}

} // namespace

class HiddenPagesTest final : public QObject, private testing::WireFixture
{
    Q_OBJECT
public:
    HiddenPagesTest(Application &application, ReservedPort &port) : WireFixture(application, port) { }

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
};

TARNIVO_WIRE_TEST_MAIN(HiddenPagesTest)
#include "tst_hiddenpages.moc"
