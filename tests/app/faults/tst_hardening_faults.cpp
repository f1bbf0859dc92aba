// Faults the real window lives through: a thousand quick clicks on 按钮1, resize storms down to
// 0 x 0 with minimizing and restoring, and a server that never answers, resets the connection or
// sends 50 MB. After each the window still answers, lays itself out right and searches again.
// Every host goes to a local recording server.

#include "guitestmain.h"

#include "definitionrows.h"
#include "engineaddress.h"
#include "loopwatch.h"
#include "recordinghttpserver.h"
#include "wireaddress.h"
#include "wirefixture.h"

#include "app/application.h"
#include "app/startwindow.h"
#include "browserviews.h"
#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"
#include "runtime/viewaddress.h"
#include "search/enginetable.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tarnivo;
using namespace tarnivo::testing;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kAnswerTime = 1000;
constexpr int kClientWidth = 557;
constexpr int kClientHeight = 450;

QRect defined(std::string_view name)
{
    return definedRect(definedMainWindow().definition.window(), name);
}

} // namespace

class HardeningFaultsTest final : public QObject, private testing::WireFixture
{
    Q_OBJECT
public:
    HardeningFaultsTest(Application &application, ReservedPort &port) : WireFixture(application, port) { }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(openOnTheWire());
        QVERIFY(!m_searchCurrentTab->isEnabled());
        m_nativeWindow = m_window->winId();
    }

    // The views make their pages (and what draws them) after the window shows. The window keeps
    // its native window all the same: were it made anew, it would flash, and a close request on
    // its way to the old one would be lost.
    void nativeWindowKeptThroughFirstSearch()
    {
        auto *view = browserView(m_window->control("百度"));
        QSignalSpy loaded(view, &BrowserView::loadFinished);
        QTest::qWait(500);
        QTest::mouseClick(m_searchAll, Qt::LeftButton);
        QVERIFY(loaded.wait(kLoadTimeout));
        QTest::qWait(200);
        QCOMPARE(m_window->winId(), m_nativeWindow);
    }

    void thousandQuickClicks()
    {
        constexpr int kClicks = 1000;
        m_queryBox->setText(u"千次 clicks"_s);
        m_server.clearRequests();
        QElapsedTimer timer;
        timer.start();
        for (int click = 0; click < kClicks; ++click)
            QTest::mouseClick(m_searchAll, Qt::LeftButton);
        const qint64 clicksTime = timer.elapsed();
        QElapsedTimer sinceLastClick;
        sinceLastClick.start();
        QVERIFY(m_timer->isActive());

        // The window answers at once, and keeps answering while the views sort out the loads.
        LoopWatch watch;
        watch.start();
        bool answered = false;
        QTimer::singleShot(0, this, [&answered] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, int(kAnswerTime));
        const qint64 answerTime = sinceLastClick.elapsed();

        // Every view ends on the last search's address, which reaches the wire.
        const Text query = m_window->services().textProperty("编辑框1", Property::Content);
        QByteArrayList expected;
        for (int tab : search::kSearchOrder)
            expected.append(onTheWire(imageSearchOf(search::definedEngines()[std::size_t(tab)], query)));
        expected.append("www.lumeca.com /gg/so1.htm");
        expected.append("www.lumeca.com /");
        QTRY_VERIFY_WITH_TIMEOUT(containsAll(received(), expected), kLoadTimeout);

        // One tick ends the waiting, 3 s after the last click: each click armed the timer again.
        QTRY_VERIFY_WITH_TIMEOUT(m_searchCurrentTab->isEnabled(), 10000);
        const qint64 tickTime = sinceLastClick.elapsed();
        QVERIFY(!m_timer->isActive());
        const qint64 longestStall = watch.stop();
        qInfo("%d clicks in %lld ms; answered %lld ms after, tick %lld ms after the last; %lld requests; longest stall "
              "%lld ms",
              kClicks, clicksTime, answerTime, tickTime, qint64(received().size()), longestStall);
        QVERIFY2(tickTime >= search::kCompletionDelay - 200, qPrintable(QString::number(tickTime)));
        QVERIFY2(longestStall < kAnswerTime, qPrintable(QString::number(longestStall)));
        for (const RecordedRequest &request : m_server.requests())
            QVERIFY2(request.wellFormed, request.requestLine().left(200).constData());
        for (int tab = 0; tab < ui::kTabCount; ++tab) {
            auto *view = browserView(m_window->control(ui::kTabViews[std::size_t(tab)]));
            const Text address = tab < ui::kEngineCount
                ? imageSearchOf(search::definedEngines()[std::size_t(tab)], query)
                : search::homePageAddress();
            QUrl expectedUrl = requestUrl(address);
            if (expectedUrl.path().isEmpty())
                expectedUrl.setPath(u"/"_s); // as Chromium writes a host's root
            QCOMPARE(view->url(), expectedUrl);
        }

        // 按钮2 works: the web search of the current tab goes out.
        m_queryBox->setText(u"after the clicks"_s);
        m_server.clearRequests();
        QTest::mouseClick(m_searchCurrentTab, Qt::LeftButton);
        const QByteArray web = onTheWire(
            webSearchOf(search::definedEngines()[std::size_t(m_tabs->currentIndex())], toText("after the clicks")));
        QTRY_VERIFY_WITH_TIMEOUT(received().contains(web), kLoadTimeout);
    }

    void resizeStorm()
    {
        // Views that have pages, some loading, while the window is thrown about.
        m_tabs->setCurrentIndex(1);
        QTest::mouseClick(m_searchAll, Qt::LeftButton);

        QRandomGenerator random(20240601);
        const QList<QSize> edges{{0, 0}, {1, 1}, {0, 700}, {900, 0}, {1, 2}, {4000, 3000}, {-5, -5}};
        int minimized = 0;
        QElapsedTimer timer;
        timer.start();
        for (int step = 0; step < 600; ++step) {
            const QSize size = step % 7 == 0 ? edges[(step / 7) % edges.size()]
                                             : QSize(random.bounded(1400), random.bounded(1100));
            m_window->resize(size);
            if (step % 10 == 0)
                QCoreApplication::processEvents();
            if (step % 100 == 50) {
                m_window->showMinimized();
                QTest::qWait(20);
                m_window->showNormal();
                ++minimized;
            }
        }
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        const qint64 stormTime = timer.elapsed();
        // The storm did reach nothing at all.
        m_window->resize(0, 0);
        QTRY_COMPARE(m_window->clientArea()->size(), QSize(0, 0));
        QCOMPARE(m_window->size(), QSize(0, 0));

        // Minimized at a size of its own, then restored: the layout is that of the size.
        const int dx = 143;
        const int dy = 77;
        resizeClient(kClientWidth + dx, kClientHeight + dy);
        m_window->showMinimized();
        QTest::qWait(50);
        m_window->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_COMPARE(m_window->clientArea()->size(), QSize(kClientWidth + dx, kClientHeight + dy));
        qInfo("600 resizes and %d minimize-restore cycles in %lld ms", minimized, stormTime);
        verifyLayout(dx, dy);
        resizeClient(kClientWidth, kClientHeight);
        verifyLayout(0, 0);

        // And it still searches.
        m_server.clearRequests();
        QTest::mouseClick(m_searchAll, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(received().size(), 11, kLoadTimeout);
    }

    void faultyServer_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QByteArray>("path"); // the one path that is faulty; empty for every path
        QTest::newRow("never answers") << int(Fault::NeverAnswer) << QByteArray();
        QTest::newRow("resets the connection") << int(Fault::Reset) << QByteArray();
        // The Google image search and the advert page get 50 MB each.
        QTest::newRow("sends 50 MB") << int(Fault::HugeBody) << QByteArray("/images");
    }

    void faultyServer()
    {
        QFETCH(int, fault);
        QFETCH(QByteArray, path);
        constexpr qint64 kHuge = 50 * 1024 * 1024;
        const Fault serverFault = Fault(fault);
        m_tabs->setCurrentIndex(1);
        if (path.isEmpty()) {
            m_server.setFault(serverFault);
        } else {
            m_server.setFault(path, serverFault);
            m_server.setFault("/gg/so1.htm", serverFault);
        }
        m_server.setHugeBodySize(kHuge);
        const qint64 hugeBefore = m_server.hugeBodyBytesSent();
        m_queryBox->setText(u"故障 %1"_s.arg(QTest::currentDataTag()));
        m_server.clearRequests();
        LoopWatch watch;
        watch.start();
        QTest::mouseClick(m_searchAll, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(received().size() >= 11, kLoadTimeout);
        if (serverFault == Fault::HugeBody)
            QTRY_COMPARE_WITH_TIMEOUT(m_server.hugeBodyBytesSent() - hugeBefore, 2 * kHuge, kLoadTimeout);
        else
            QTest::qWait(1000); // Chromium's own retries, error pages
        const qint64 longestStall = watch.stop();
        qInfo("%s: %lld requests, %lld body bytes sent, longest stall %lld ms", QTest::currentDataTag(),
              qint64(received().size()), m_server.hugeBodyBytesSent() - hugeBefore, longestStall);
        QVERIFY2(longestStall < kAnswerTime, qPrintable(QString::number(longestStall)));

        // The server mends; the next search goes out and its page loads.
        m_server.setFault(Fault::None);
        if (!path.isEmpty()) {
            m_server.setFault(path, Fault::None);
            m_server.setFault("/gg/so1.htm", Fault::None);
        }
        auto *view = browserView(m_window->control("Google"));
        QSignalSpy loaded(view, &BrowserView::loadFinished);
        m_queryBox->setText(u"mended"_s);
        m_server.clearRequests();
        QTest::mouseClick(m_searchAll, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(received().size(), 11, kLoadTimeout);
        const QUrl expectedUrl = requestUrl(imageSearchOf(search::definedEngines()[1], toText("mended")));
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() && loaded.last().first().toBool() && view->url() == expectedUrl,
                                 kLoadTimeout);
        // The title follows the load by a moment: until then the view shows the address instead.
        QTRY_VERIFY2_WITH_TIMEOUT(view->title().startsWith(u"images.google.com /images?q=mended"_s),
                                  qPrintable(view->title()), 5000);
    }

private:
    static bool containsAll(const QByteArrayList &actual, const QByteArrayList &expected)
    {
        return std::all_of(expected.begin(), expected.end(),
                           [&](const QByteArray &request) { return actual.contains(request); });
    }

    void resizeClient(int width, int height)
    {
        m_window->resize(width, m_window->menuBar()->height() + height);
        QTRY_COMPARE(m_window->clientArea()->size(), QSize(width, height));
    }

    QRect geometry(std::string_view name) const
    {
        QWidget *widget = m_window->control(name);
        return widget ? widget->geometry() : QRect();
    }

    // The layout of a client area dx, dy larger than at start.
    void verifyLayout(int dx, int dy)
    {
        QCOMPARE(geometry("选择夹1"), defined("选择夹1").adjusted(0, 0, dx, dy));
        for (std::string_view view : ui::kTabViews)
            QCOMPARE(geometry(view), defined(view).adjusted(0, 0, dx, dy));
        QCOMPARE(geometry("广告"), defined("广告").adjusted(0, 0, dx, 0));
        QCOMPARE(geometry("编辑框1"), defined("编辑框1").adjusted(0, 0, dx, 0));
        for (std::string_view name : {"按钮1", "按钮2", "超级链接框1"})
            QCOMPARE(geometry(name), defined(name).translated(dx, 0));
        for (std::string_view name : {"图片框1", "外形框2", "标签1", "标签6"})
            QCOMPARE(geometry(name), defined(name));
        QCOMPARE(geometry("状态条1"), QRect(0, kClientHeight + dy - 20, kClientWidth + dx, 20));
    }

    WId m_nativeWindow = 0;
};

TARNIVO_WIRE_TEST_MAIN(HardeningFaultsTest)

#include "tst_hardening_faults.moc"
