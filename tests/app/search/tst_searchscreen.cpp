// What the user sees of a search all: before its completion tick the start screen (banner and
// help panel) still covers the advert view and the page; after it the advert shows between y 9
// and y 89 and the current tab's page fills the page area. Every host is mapped onto a local
// server whose pages are flat colours, so that the pixels tell which page shows where.
//
// With TARNIVO_SCREENSHOT_DIR set, the window is saved there as before-tick.png and after-tick.png.

#include "guitestmain.h"

#include "browserviews.h"
#include "recordinghttpserver.h"
#include "wirefixture.h"

#include "app/application.h"
#include "app/startwindow.h"
#include "platform/controls/picturebox.h"
#include "platform/controls/statusbar.h"
#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

using namespace tarnivo;
using namespace tarnivo::testing;
using namespace Qt::StringLiterals;

namespace {

constexpr QRgb kAdvertColour = qRgb(255, 0, 255);
constexpr QRgb kPageColour = qRgb(0, 160, 96);
constexpr int kShownTab = 3; // 网易: its image search has a path of its own

// A page of one flat colour with a caption in its top-left corner, away from the sampled points.
QByteArray markerPage(QRgb colour, const QByteArray &caption)
{
    const QByteArray hex = QColor(colour).name().toLatin1();
    return "<!DOCTYPE html><html style=\"background:" + hex
        + "\"><head><meta charset=\"utf-8\"></head>"
          "<body style=\"margin:0\"><p style=\"margin:0;padding:12px 0 0 24px;font:bold 24px sans-serif;"
          "color:white\">"
        + caption + "</p></body></html>";
}

// Points of the band where the advert view shows once the banner is gone, its corners included.
const QList<QPoint> kAdvertBand{{1, 9}, {556, 9}, {1, 89}, {556, 89}, {400, 50}, {300, 85}};
// The part of that band the banner covers: from x 2, and down to y 81, as the banner lies at
// (2, -6) and is 88 pixels high. Column 1 and rows 82 to 89 are left to the advert view even at
// start, as the window is defined.
const QList<QPoint> kUnderBanner{{2, 9}, {556, 9}, {2, 81}, {556, 81}, {400, 50}, {300, 80}};
// Points of the page area, where the help panel lies at start, corners included.
const QList<QPoint> kPageArea{{6, 155}, {550, 155}, {6, 429}, {550, 429}, {300, 300}, {450, 380}};

bool isOrInside(QWidget *hit, QWidget *widget)
{
    return hit && (hit == widget || widget->isAncestorOf(hit));
}

} // namespace

class SearchScreenTest final : public QObject, private testing::WireFixture
{
    Q_OBJECT
public:
    SearchScreenTest(Application &application, ReservedPort &port) : WireFixture(application, port) { }

private Q_SLOTS:
    void initTestCase()
    {
        m_server.setResponse("/gg/so1.htm",
                             {200, "text/html; charset=utf-8", markerPage(kAdvertColour, "广告 ADVERT")});
        m_server.setResponse("/picSearch.php", {200, "text/html; charset=utf-8", markerPage(kPageColour, "网易 PAGE")});
        QVERIFY(openOnTheWire());
        m_client = m_window->clientArea();
        m_advert = browserView(m_window->control("广告"));
        m_page = browserView(m_window->control("网易"));
        QVERIFY(m_advert && m_page);
    }

    void startScreenCoversUntilTick()
    {
        auto *tabs = qobject_cast<TabControl *>(m_window->control("选择夹1"));
        tabs->tabBar()->setCurrentIndex(kShownTab);
        QSignalSpy advertLoaded(m_advert, &QWebEngineView::loadFinished);
        QSignalSpy pageLoaded(m_page, &QWebEngineView::loadFinished);
        QTest::mouseClick(qobject_cast<QPushButton *>(m_window->control("按钮1")), Qt::LeftButton);

        // Search all just clicked: nothing of the start screen has moved.
        QCOMPARE(status(), u"状态：开始搜索"_s);
        QVERIFY(!m_window->control("按钮2")->isEnabled());
        verifyStartScreenCovers();

        // Its pages have loaded behind the start screen, and a person still sees the banner and
        // the help panel, not the pages.
        QTRY_VERIFY_WITH_TIMEOUT(!advertLoaded.isEmpty() && !pageLoaded.isEmpty(), 2500);
        QVERIFY(advertLoaded.first().first().toBool() && pageLoaded.first().first().toBool());
        QTest::qWait(300); // time to draw them, if anything showed them
        QVERIFY2(m_window->timer("时钟1")->isActive(), "the pages took longer than the tick");
        const QImage screen = clientImage();
        saveScreenshot(u"before-tick.png"_s);
        const QImage bannerImage = qobject_cast<PictureBox *>(m_window->control("图片框1"))
                                       ->picture()
                                       .toImage()
                                       .convertToFormat(QImage::Format_RGB32);
        for (const QPoint point : kUnderBanner) {
            // The banner lies at (2, -6) in its natural size.
            QCOMPARE(screen.pixel(point), bannerImage.pixel(point - QPoint(2, -6)));
            QVERIFY(screen.pixel(point) != kAdvertColour);
        }
        QWidget *help = m_window->control("外形框2");
        const QImage helpImage = help->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (const QPoint point : kPageArea) {
            QCOMPARE(screen.pixel(point), helpImage.pixel(point - help->pos()));
            QVERIFY(screen.pixel(point) != kPageColour);
        }
        QCOMPARE(status(), u"状态：开始搜索"_s);
        verifyStartScreenCovers();
    }

    void afterTickAdvertAndPageShow()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_window->control("按钮2")->isEnabled(), 5000);
        QVERIFY(!m_window->timer("时钟1")->isActive());
        QCOMPARE(status(), u"状态：搜索完毕"_s);
        QVERIFY(m_window->control("图片框1")->isHidden());
        QVERIFY(m_window->control("外形框2")->isHidden());

        for (const QPoint point : kAdvertBand)
            QVERIFY2(isOrInside(m_client->childAt(point), m_advert),
                     qPrintable(u"%1,%2"_s.arg(point.x()).arg(point.y())));
        // The caption-less labels cover the advert view's edges.
        QCOMPARE(m_client->childAt(QPoint(300, 8)), m_window->control("标签2"));
        QCOMPARE(m_client->childAt(QPoint(300, 90)), m_window->control("标签1"));
        QCOMPARE(m_client->childAt(QPoint(0, 50)), m_window->control("标签3"));
        for (const QPoint point : kPageArea)
            QVERIFY(isOrInside(m_client->childAt(point), m_page));

        // As a person sees it: the advert's colour in the band and nowhere above or below it, the
        // page's colour over the whole page area.
        QTRY_COMPARE_WITH_TIMEOUT(clientImage().pixel(400, 50), kAdvertColour, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(clientImage().pixel(300, 300), kPageColour, 5000);
        const QImage screen = clientImage();
        saveScreenshot(u"after-tick.png"_s);
        for (const QPoint point : kAdvertBand)
            QCOMPARE(screen.pixel(point), kAdvertColour);
        for (const QPoint point : {QPoint(300, 8), QPoint(300, 90), QPoint(0, 50), QPoint(1, 8), QPoint(1, 90)})
            QVERIFY(screen.pixel(point) != kAdvertColour);
        for (const QPoint point : kPageArea)
            QCOMPARE(screen.pixel(point), kPageColour);
    }

private:
    QString status() const { return qobject_cast<StatusBar *>(m_window->control("状态条1"))->partText(1); }

    void verifyStartScreenCovers()
    {
        QWidget *banner = m_window->control("图片框1");
        QWidget *help = m_window->control("外形框2");
        QVERIFY(!banner->isHidden() && !help->isHidden());
        for (const QPoint point : kUnderBanner)
            QCOMPARE(m_client->childAt(point), banner);
        for (const QPoint point : kPageArea)
            QVERIFY(isOrInside(m_client->childAt(point), help));
    }

    QImage clientImage() const { return m_client->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    void saveScreenshot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("TARNIVO_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            QVERIFY(m_window->grab().save(QDir(folder).filePath(name)));
    }

    QWidget *m_client = nullptr;
    QWebEngineView *m_advert = nullptr;
    QWebEngineView *m_page = nullptr;
};

TARNIVO_WIRE_TEST_MAIN(SearchScreenTest)

#include "tst_searchscreen.moc"
