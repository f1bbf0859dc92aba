// The layout scenarios over the recording fake: the same table that the Qt windows and the real
// Win32 windows run, here with the window functions as the layout expects them to behave.

#include "fakewindowfunctions.h"
#include "layout/anchoredlayout.h"
#include "layoutscenarios.h"
#include "mainwindowtree.h"

#include <QStringList>
#include <QTest>

#include <memory>
#include <string_view>

namespace {

using namespace tarnivo;

// The main window's frame in the fake: 4 left, right and bottom, 50 above.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 54;

// Rectangles are compared as text so that a failed QCOMPARE prints both of them in full.
QString text(const scenarios::Rect &rect)
{
    return QString::fromStdString(scenarios::describe(rect));
}

} // namespace

// QtTest calls init() and cleanup() around every data row, so each scenario starts from a freshly
// built tree and its own registrations. No row sees the sizes that an earlier one left behind.
class LayoutScenariosTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_tree = std::make_unique<testing::MainWindowTree>();
        layout::StartAnchoredLayout();
        // Registration comes last because it measures the controls of the tree built above and
        // fills the list of the started layout.
        m_tree->registerControls();
    }

    void cleanup()
    {
        // The layout goes first, while the windows its records name still exist.
        layout::ReleaseAnchoredLayout();
        m_tree.reset();
    }

    void registrationsMeasureTheDefinedDistances()
    {
        const auto &records = layout::AnchorList();
        // A failed QCOMPARE returns from the function, so past this line every index is valid in
        // both lists. The loop then pairs them by position: the layout has to keep the records in
        // the order of registration.
        QCOMPARE(records.size(), scenarios::kRegistrations.size());
        for (std::size_t index = 0; index < records.size(); ++index) {
            const scenarios::Registration &row = scenarios::kRegistrations[index];
            const layout::AnchorRecord &r = records[index];
            QCOMPARE(r.control, handleOf(row.control));
            QCOMPARE(r.parent, handleOf(row.parent));
            // The order matches that of row.record: left, top, right, bottom, width, height.
            const QList<int> measured{r.leftDistance,   r.topDistance, r.rightDistance,
                                      r.bottomDistance, r.width,       r.height};
            QCOMPARE(measured, QList<int>(row.record.begin(), row.record.end()));
        }
    }

    void scenario_data()
    {
        // Only the index travels through the data table, so the scenario type needs no
        // registration with Qt's meta-type system.
        QTest::addColumn<int>("index");
        const auto &table = scenarios::layoutScenarios();
        for (std::size_t index = 0; index < table.size(); ++index)
            QTest::newRow(table[index].name) << int(index);
    }

    void scenario()
    {
        QFETCH(int, index);
        const scenarios::Scenario &row = scenarios::layoutScenarios()[std::size_t(index)];
        // The last client size asked for. Minimise leaves it alone, so Restore can go back to it.
        int width = scenarios::kStartClientWidth;
        int height = scenarios::kStartClientHeight;
        for (const scenarios::Step &step : row.steps) {
            switch (step.kind) {
            case scenarios::Step::Kind::ClientSize:
                width = step.width;
                height = step.height;
                // Steps give client sizes while the fake takes outer ones: a client area of 657 x
                // 500 is asked for as 665 x 554.
                fake::ResizeByUser(m_tree->window(), width + kFrameWidth, height + kFrameHeight);
                break;
            case scenarios::Step::Kind::Minimise:
                fake::ResizeByUser(m_tree->window(), 0, 0, win::SIZE_MINIMIZED);
                break;
            case scenarios::Step::Kind::Restore:
                fake::ResizeByUser(m_tree->window(), width + kFrameWidth, height + kFrameHeight);
                break;
            }
        }
        // Only the state after the last step is compared; the steps before it matter through what
        // they leave behind.
        for (const scenarios::Placement &placement : row.expected) {
            if (placement.control == std::string_view(scenarios::kStatusBar))
                continue; // the runtime docks it; the fake has none
            QCOMPARE(text(placeOf(placement.control)), text(placement.rect));
        }
    }

    void passesNestParentBeforeChild()
    {
        std::vector<std::pair<std::string, win::HWND>> watched{{scenarios::kMainWindow, m_tree->window()}};
        for (const scenarios::Registration &row : scenarios::kRegistrations)
            watched.emplace_back(row.control, handleOf(row.control));
        // The recorder has to exist before the resize, whose messages it collects.
        scenarios::PassRecorder recorder(watched);
        fake::ResizeByUser(m_tree->window(), 657 + kFrameWidth, 500 + kFrameHeight);
        QCOMPARE(described(recorder.messages()), described(scenarios::expectedPassOrder()));
    }

private:
    win::HWND handleOf(std::string_view name) const
    {
        // An empty name stands for the main window, as in the rows whose parent is the window
        // itself.
        return name.empty() ? m_tree->window() : (*m_tree)[std::string(name)];
    }

    // A control's rectangle in its parent's client coordinates.
    scenarios::Rect placeOf(std::string_view name) const
    {
        const win::HWND control = handleOf(name);
        const win::HWND parent = win::GetParent(control);
        win::RECT outer, parentOuter;
        win::GetWindowRect(control, &outer);
        win::GetWindowRect(parent, &parentOuter);
        // Window rectangles are in screen coordinates and include the frame, which only the main
        // window has here. With that window at 100,100, a control at 114,170 is placed at 10,20:
        // 114 - 100 - 4 and 170 - 100 - 50.
        const int frameLeft = parent == m_tree->window() ? 4 : 0;
        const int frameTop = parent == m_tree->window() ? 50 : 0;
        return {outer.left - parentOuter.left - frameLeft, outer.top - parentOuter.top - frameTop,
                outer.right - outer.left, outer.bottom - outer.top};
    }

    // One "name@depth" line per message, so the comparison covers the nesting as well as the
    // order.
    static QStringList described(const std::vector<scenarios::SizeMessage> &messages)
    {
        QStringList lines;
        for (const scenarios::SizeMessage &message : messages)
            lines << QStringLiteral("%1@%2").arg(QString::fromStdString(message.window)).arg(message.depth);
        return lines;
    }

    std::unique_ptr<testing::MainWindowTree> m_tree;
};

QTEST_GUILESS_MAIN(LayoutScenariosTest)
#include "tst_layoutscenarios.moc"
