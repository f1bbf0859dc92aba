// The anchored layout on the real main window: the layout scenarios that every back end runs
// (the registrations' distances, growing, shrinking, a tiny size, minimising, the nested pass
// order), the controls that are not registered staying where they are, and a pass at a tiny size
// not spoiling the next one. Run on a bare X server, under a window manager and on Wayland.

#include "guitestmain.h"

#include "definitionrows.h"
#include "mainwindowfixture.h"

#include "app/startwindow.h"
#include "layout/anchoredlayout.h"
#include "layout/windowmeasures.h"
#include "layoutscenarios.h"
#include "platform/forms/formwindow.h"
#include "platform/qtwinapi/windowregistry.h"
#include "ui/mainwindowdefinition.h"

#include <QGuiApplication>
#include <QMenuBar>

using namespace tarnivo;

namespace {

QRect defined(std::string_view name)
{
    return testing::definedRect(testing::definedMainWindow().definition.window(), name);
}

// Readable in a failure: each size message as window@depth.
QStringList described(const std::vector<scenarios::SizeMessage> &messages)
{
    QStringList lines;
    for (const scenarios::SizeMessage &message : messages)
        lines << QStringLiteral("%1@%2")
                     .arg(QString::fromStdString(message.window.empty() ? "main window" : message.window))
                     .arg(message.depth);
    return lines;
}

constexpr std::string_view kUnregistered[] = {"图片框1", "外形框2", "标签1", "标签2",
                                              "标签3",   "标签4",   "标签5", "标签6"};

} // namespace

class WindowLayoutTest final : public QObject, private testing::MainWindowFixture
{
    Q_OBJECT
public:
    explicit WindowLayoutTest(Application &application) : m_application(application) { }

private Q_SLOTS:
    void initTestCase() { QVERIFY(openMainWindow(m_application)); }

    void cleanup()
    {
        if (m_window->isMinimized()) {
            m_window->showNormal();
            QVERIFY(QTest::qWaitForWindowExposed(m_window));
        }
        resizeClient(557, 450);
    }

    void registrationsMeasureTheDefinedDistances()
    {
        const auto &records = layout::AnchorList();
        QCOMPARE(records.size(), scenarios::kRegistrations.size());
        for (std::size_t index = 0; index < records.size(); ++index) {
            const scenarios::Registration &row = scenarios::kRegistrations[index];
            const layout::AnchorRecord &r = records[index];
            QCOMPARE(r.control, win::HandleOf(m_window->control(row.control)));
            QCOMPARE(r.parent, handleOf(row.parent));
            const std::array<int, 6> measured{r.leftDistance,   r.topDistance, r.rightDistance,
                                              r.bottomDistance, r.width,       r.height};
            QCOMPARE(QList<int>(measured.begin(), measured.end()), QList<int>(row.record.begin(), row.record.end()));
        }
        const auto &parents = layout::ParentList();
        QCOMPARE(parents.size(), std::size_t{2});
        QCOMPARE(parents[0].window, m_window->handle());
        QCOMPARE(parents[1].window, handleOf(scenarios::kTabControl));
    }

    // The window's frame may come from a window manager after the window maps, or from Qt itself
    // on Wayland; once it is there, the measures still give the registrations' distances.
    void measuresGiveTheDistancesWithTheFrame()
    {
        // The window-system wrapper says when a frame is due (a window manager's, or Qt's own).
        if (qEnvironmentVariableIsSet("TARNIVO_TEST_FRAME_EXPECTED"))
            QTRY_VERIFY(m_window->frameGeometry().size() != m_window->size());
        qInfo("frame %d,%d %dx%d around %d,%d %dx%d", m_window->frameGeometry().x(), m_window->frameGeometry().y(),
              m_window->frameGeometry().width(), m_window->frameGeometry().height(), m_window->geometry().x(),
              m_window->geometry().y(), m_window->width(), m_window->height());
        for (const scenarios::Registration &row : scenarios::kRegistrations) {
            const win::HWND control = handleOf(row.control);
            const win::HWND parent = handleOf(row.parent);
            const std::array<int, 6> measured{
                layout::WindowLeft(control) - layout::WindowLeft(parent) - layout::SideFrameWidth(parent),
                layout::WindowTop(control) - layout::WindowTop(parent) - layout::TopFrameHeight(parent),
                layout::WindowRight(parent) - layout::WindowRight(control) - layout::SideFrameWidth(parent),
                layout::WindowBottom(parent) - layout::WindowBottom(control) - layout::SideFrameWidth(parent),
                layout::WindowWidth(control),
                layout::WindowHeight(control)};
            QCOMPARE(QList<int>(measured.begin(), measured.end()), QList<int>(row.record.begin(), row.record.end()));
        }
    }

    void scenario_data()
    {
        QTest::addColumn<int>("index");
        const auto &table = scenarios::layoutScenarios();
        for (std::size_t index = 0; index < table.size(); ++index)
            QTest::newRow(table[index].name) << int(index);
    }

    void scenario()
    {
        QFETCH(int, index);
        const scenarios::Scenario &row = scenarios::layoutScenarios()[std::size_t(index)];
        for (const scenarios::Step &step : row.steps)
            if (step.kind == scenarios::Step::Kind::Minimise && clientCannotRestore())
                QSKIP("a Wayland client cannot restore itself once minimised");
        for (const scenarios::Step &step : row.steps) {
            switch (step.kind) {
            case scenarios::Step::Kind::ClientSize: resizeClient(step.width, step.height); break;
            case scenarios::Step::Kind::Minimise:
                m_window->showMinimized();
                QTRY_VERIFY(m_window->isMinimized());
                break;
            case scenarios::Step::Kind::Restore:
                m_window->showNormal();
                QVERIFY(QTest::qWaitForWindowExposed(m_window));
                break;
            }
        }
        // A window manager may answer a step late; the layout follows within the wait.
        for (const scenarios::Placement &placement : row.expected)
            QTRY_COMPARE(geometry(placement.control), toQRect(placement.rect));
        // Not registered: never moved.
        for (std::string_view name : kUnregistered)
            QCOMPARE(geometry(name), defined(name));
    }

    void passesNestParentBeforeChild()
    {
        std::vector<std::pair<std::string, win::HWND>> watched{{scenarios::kMainWindow, m_window->handle()}};
        for (const scenarios::Registration &row : scenarios::kRegistrations)
            watched.emplace_back(row.control, win::HandleOf(m_window->control(row.control)));
        scenarios::PassRecorder recorder(watched);
        resizeClient(557 + 100, 450 + 50);
        QCOMPARE(described(recorder.messages()), described(scenarios::expectedPassOrder()));
    }

    void tinySizeThenBackRestoresTheLayout()
    {
        resizeClient(1, 1);
        resizeClient(0, 0);
        resizeClient(557, 450);
        for (const ControlDefinition &control : testing::definedMainWindow().definition.window().controls) {
            if (control.kind == ControlKind::Timer || control.kind == ControlKind::StatusBar)
                continue;
            QCOMPARE(geometry(control.name), defined(control.name));
        }
    }

    void minimizeAndRestoreKeepsTheLayout()
    {
        if (clientCannotRestore())
            QSKIP("a Wayland client cannot restore itself once minimised");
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
        // On Wayland a window without area loses its surface and gets a new one when it has area
        // again; nothing may be asked of it before the compositor has configured that one.
        if (width > 0 && height > 0)
            QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // A Wayland client may ask to be minimised, but only the compositor's own shell brings the
    // window back, and the window stays unexposed until then.
    static bool clientCannotRestore() { return QGuiApplication::platformName() == QLatin1String("wayland"); }

    win::HWND handleOf(std::string_view name) const
    {
        return name.empty() ? m_window->handle() : win::HandleOf(m_window->control(name));
    }

    static QRect toQRect(const scenarios::Rect &rect) { return QRect(rect.left, rect.top, rect.width, rect.height); }

    QRect geometry(std::string_view name) const
    {
        QWidget *widget = m_window->control(name);
        return widget ? widget->geometry() : QRect();
    }

    Application &m_application;
};

TARNIVO_GUI_TEST_MAIN(WindowLayoutTest)
#include "tst_windowlayout.moc"
