// The anchored layout on the real main window: the sixteen registered controls follow their
// edges when the window is resized, the others stay where they are, the status bar follows the
// bottom edge, and a pass at a tiny size does not spoil the next one.

#include "guitestmain.h"

#include "definitionrows.h"
#include "mainwindowfixture.h"

#include "startup.h"
#include "formwindow.h"
#include "mainwindowdefinition.h"

#include <QMenuBar>

using namespace tarnivo;

namespace {

QRect defined(std::string_view name)
{
    return testing::definedRect(mainWindowDefinition(), name);
}

constexpr std::string_view kViews[] = {"百度", "Google", "雅虎", "网易", "新浪", "搜狐", "Tom", "中搜", "一搜", "Lumeca"};
constexpr std::string_view kUnregistered[] = {"图片框1", "外形框2", "标签1", "标签2", "标签3", "标签4", "标签5", "标签6"};

} // namespace

class WindowLayoutTest final : public QObject, private testing::MainWindowFixture
{
    Q_OBJECT
public:
    explicit WindowLayoutTest(Application &application)
        : m_application(application)
    {
    }

private slots:
    void initTestCase()
    {
        QVERIFY(openMainWindow(m_application));
    }

    void cleanup()
    {
        resizeClient(557, 450);
    }

    void controlsFollowTheirEdges_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::newRow("+100 +50") << 100 << 50;
        QTest::newRow("+300 +200") << 300 << 200;
        QTest::newRow("-57 -50") << -57 << -50;
    }

    void controlsFollowTheirEdges()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        resizeClient(557 + dx, 450 + dy);
        QCOMPARE(m_window->clientArea()->size(), QSize(557 + dx, 450 + dy));

        // Stretch in both directions.
        QCOMPARE(geometry("选择夹1"), defined("选择夹1").adjusted(0, 0, dx, dy));
        for (std::string_view view : kViews)
            QCOMPARE(geometry(view), defined(view).adjusted(0, 0, dx, dy));
        // Stretch across, keep top and height.
        QCOMPARE(geometry("广告"), defined("广告").adjusted(0, 0, dx, 0));
        QCOMPARE(geometry("编辑框1"), defined("编辑框1").adjusted(0, 0, dx, 0));
        // Follow the right edge.
        for (std::string_view name : {"按钮1", "按钮2", "超级链接框1"})
            QCOMPARE(geometry(name), defined(name).translated(dx, 0));
        // Not registered: never moved.
        for (std::string_view name : kUnregistered)
            QCOMPARE(geometry(name), defined(name));
        // The status bar keeps to the bottom edge at full width.
        QCOMPARE(geometry("状态条1"), QRect(0, 450 + dy - 20, 557 + dx, 20));
    }

    void tinySizeThenBackRestoresTheLayout()
    {
        resizeClient(1, 1);
        resizeClient(0, 0);
        resizeClient(557, 450);
        for (const ControlDefinition &control : mainWindowDefinition().controls) {
            if (control.kind == ControlKind::Timer || control.kind == ControlKind::StatusBar)
                continue;
            QCOMPARE(geometry(control.name), defined(control.name));
        }
    }

    void minimizeAndRestoreKeepsTheLayout()
    {
        resizeClient(657, 500);
        m_window->showMinimized();
        QTest::qWait(50);
        m_window->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_COMPARE(geometry("选择夹1"), defined("选择夹1").adjusted(0, 0, 100, 50));
        QCOMPARE(geometry("按钮1"), defined("按钮1").translated(100, 0));
    }

private:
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

    Application &m_application;
};

TARNIVO_GUI_TEST_MAIN(WindowLayoutTest)
#include "tst_windowlayout.moc"
