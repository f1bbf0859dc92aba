// Views whose tab is not showing sleep: these pages, which tick without end, half a minute after
// they were given their address. Asleep, their timers do not run, and when their tab shows again
// they carry on where they were, without a request sent again. Seen on the wire: every fixture
// page counts the ticks of a 100 ms timer (the first as it loads) and asks the server for
// "/tick?N&PATH" at each one, so a page that ticks while hidden, or that was loaded anew, shows.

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

#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace tarnivo;
using namespace tarnivo::testing;

namespace {

constexpr int kLoadTimeout = 30000;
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
        m_server.setResponse("/tick", {204, "image/gif", {}});
        connect(&m_server, &RecordingHttpServer::requestReceived, this, [this](const RecordedRequest &request) {
            if (request.path() == "/tick")
                m_lastTick[pageOf(request)] = qMax(m_lastTick.value(pageOf(request), 0), tickOf(request));
        });
        QVERIFY(openOnTheWire());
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
