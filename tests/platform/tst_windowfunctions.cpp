// The window functions over real Qt widgets: handles, geometry, procedures, and WM_SIZE arriving
// inside the call that changed the size, for shown and for hidden windows.

#include "layout/anchoredlayout.h"
#include "layout/windowmeasures.h"
#include "platform/qtwinapi/windowregistry.h"
#include "winapi/windowfunctions.h"

#include <QSize>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {

using namespace tarnivo;

// One call of recordingProcedure, kept for the test to inspect afterwards. Comparing widgetSize
// with the size packed in lParam shows whether the Qt widget had already been resized when the
// message came.
struct Delivery {
    win::HWND window = nullptr;
    win::UINT message = 0;
    win::WPARAM wParam = 0;
    win::LPARAM lParam = 0;
    QSize widgetSize; // the client's size while the procedure ran
};

// A window procedure is a plain function pointer without a context argument, so its records go
// into globals. init() empties them before each data row; the exact counts in the tests depend on
// that.
std::vector<Delivery> deliveries;
// Holds the order of nested calls, which deliveries could not show: parentProcedure writes one
// entry before and one after it moves its child.
QStringList trail;

// Answers 42 because the procedure a window starts with answers 0, so the result alone tells which
// of the two ran.
win::LRESULT recordingProcedure(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    // If the handle has no client widget, the record gets a default QSize, which is invalid (-1 x
    // -1) and so equals no size a test expects.
    const QWidget *client = win::ClientOf(window);
    deliveries.push_back({window, message, wParam, lParam, client ? client->size() : QSize()});
    return 42;
}

// Unpacks WM_SIZE's lParam: width in the low 16 bits, height in the next 16. For example
// 0x006400C8 gives 0x00C8 = 200 and 0x0064 = 100, so "200x100".
QString sizeText(win::LPARAM lParam)
{
    return QStringLiteral("%1x%2").arg(lParam & 0xffff).arg((lParam >> 16) & 0xffff);
}

// The child that parentProcedure moves. The message carries only the parent's data, so
// nestedParentBeforeChild must set this before it triggers the first WM_SIZE.
win::HWND innerControl = nullptr;

// A parent that, like the anchored layout, sizes its child from inside its own WM_SIZE.
win::LRESULT parentProcedure(win::HWND, win::UINT message, win::WPARAM, win::LPARAM lParam)
{
    if (message != win::WM_SIZE)
        return 0;
    // This entry and "parent ends" enclose the child's. If the child's WM_SIZE were posted for
    // later instead of delivered inside MoveWindow, its entry would land after "parent ends".
    trail.append("parent begins " + sizeText(lParam));
    win::MoveWindow(innerControl, 1, 2, (lParam & 0xffff) / 2, ((lParam >> 16) & 0xffff) / 2, win::TRUE);
    trail.append("parent ends");
    return 0;
}

// Leaves one entry per WM_SIZE, so a second delivery of the same size would show up as an extra
// string in trail.
win::LRESULT childProcedure(win::HWND, win::UINT message, win::WPARAM, win::LPARAM lParam)
{
    if (message == win::WM_SIZE)
        trail.append("child " + sizeText(lParam));
    return 0;
}

// Starts from 1, 2, 3, 4 rather than zeros, so a call that leaves the rectangle untouched does not
// pass for a window at the origin. The call's own result is not looked at here;
// destroyedWindowIsUnknown checks it.
win::RECT rectOf(win::HWND window)
{
    win::RECT rect{1, 2, 3, 4};
    win::GetWindowRect(window, &rect);
    return rect;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, so the hidden and the shown row of a
// test both begin with new widgets, new handles and the starting procedures.
class WindowFunctionsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void handlesAndParents();
    void measures_data();
    void measures();
    void procedureRoundTrip();
    void moveWindowDeliversSizeInside_data();
    void moveWindowDeliversSizeInside();
    void nestedParentBeforeChild_data();
    void nestedParentBeforeChild();
    void topLevelMoveWindow_data();
    void topLevelMoveWindow();
    void anchoredControlFollowsItsWindow_data();
    void anchoredControlFollowsItsWindow();
    void minimizingTellsTheWindow();
    void destroyedWindowIsUnknown();

private:
    void showIf(bool shown);

    // A top-level window 565 x 504 at (100, 50) whose client area, 557 x 450, lies 4 pixels in
    // from the left, right and bottom and 50 from the top; a control at (10, 20), 100 x 30, in
    // the client area, and an inner control at (1, 2), 50 x 10, in that one.
    std::unique_ptr<QWidget> m_frame;
    // These three are owned through Qt's parent chain, not by the test: m_frame owns the client,
    // the client the control, the control the inner one. Deleting one takes everything below it
    // along.
    QWidget *m_client = nullptr;
    QWidget *m_control = nullptr;
    QWidget *m_inner = nullptr;
    // Handles own nothing and stop being known once their widget is destroyed, so a handle kept
    // across tests would be of no use.
    win::HWND m_window = nullptr;
    win::HWND m_controlHandle = nullptr;
    win::HWND m_innerHandle = nullptr;
};

// Builds the widget tree hidden; a test that needs it on screen calls showIf(). The control and
// the inner control are in no layout, so they move only when a test or the anchored layout moves
// them.
void WindowFunctionsTest::init()
{
    deliveries.clear();
    trail.clear();
    m_frame = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_frame.get());
    layout->setContentsMargins(4, 50, 4, 4);
    layout->setSpacing(0);
    m_client = new QWidget;
    layout->addWidget(m_client);
    m_frame->move(100, 50);
    m_frame->resize(565, 504);
    // Qt puts off laying out a hidden window until it is shown. Without this call the client would
    // not yet have its 565 - 4 - 4 = 557 by 504 - 50 - 4 = 450 when the hidden rows measure it.
    layout->activate();
    m_control = new QWidget(m_client);
    m_control->setGeometry(10, 20, 100, 30);
    m_inner = new QWidget(m_control);
    m_inner->setGeometry(1, 2, 50, 10);

    // Frame and client share one handle: the frame gives the outer rectangle, the client the inner
    // one. A control registered alone serves as both.
    m_window = win::RegisterWindow(m_frame.get(), m_client);
    m_controlHandle = win::RegisterWindow(m_control);
    m_innerHandle = win::RegisterWindow(m_inner);
    QCOMPARE(m_client->geometry(), QRect(4, 50, 557, 450));
}

// Destroys the widgets first, then drops the anchors. The release runs after each test, even one
// that never started the layout; anchoredControlFollowsItsWindow counts exactly two parents in
// both of its rows, so nothing may remain from the row before.
void WindowFunctionsTest::cleanup()
{
    m_frame.reset();
    layout::ReleaseAnchoredLayout();
}

// Waits for exposure so that Qt's first resize and show events have passed before a test installs
// a recording procedure. A failed wait marks the test as failed but returns only from this helper.
void WindowFunctionsTest::showIf(bool shown)
{
    if (!shown)
        return;
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
}

void WindowFunctionsTest::handlesAndParents()
{
    QVERIFY(m_window);
    QVERIFY(m_controlHandle);
    QVERIFY(m_window != m_controlHandle);
    // A handle is a value of its own, not the widget's address, so code must go through FrameOf()
    // or ClientOf() and never cast one into a QWidget.
    QVERIFY(reinterpret_cast<void *>(m_window) != static_cast<void *>(m_frame.get()));

    QCOMPARE(win::HandleOf(m_frame.get()), m_window);
    QCOMPARE(win::HandleOf(m_client), m_window);
    QCOMPARE(win::HandleOf(m_control), m_controlHandle);
    QWidget unregistered;
    QCOMPARE(win::HandleOf(&unregistered), win::HWND{});
    QCOMPARE(win::FrameOf(m_window), m_frame.get());
    QCOMPARE(win::FrameOf(m_controlHandle), m_control);
    // Registering a widget twice gives the same handle again, so handles that others already hold
    // stay good.
    QCOMPARE(win::RegisterWindow(m_control), m_controlHandle);

    QCOMPARE(win::GetParent(m_controlHandle), m_window);
    QCOMPARE(win::GetParent(m_innerHandle), m_controlHandle);
    QCOMPARE(win::GetParent(m_window), win::HWND{});

    // A widget between a control and its registered parent (a tab page) is looked through, and
    // MoveWindow still places the control in the registered parent's client coordinates.
    auto *page = new QWidget(m_control);
    page->setGeometry(3, 5, 90, 20);
    auto *onPage = new QWidget(page);
    const win::HWND onPageHandle = win::RegisterWindow(onPage);
    QCOMPARE(win::GetParent(onPageHandle), m_controlHandle);
    // The target is given in m_control's coordinates, while Qt places onPage relative to the page
    // at (3, 5): 10 - 3 = 7 and 12 - 5 = 7, hence the position (7, 7) expected next.
    QVERIFY(win::MoveWindow(onPageHandle, 10, 12, 20, 6, win::TRUE));
    QCOMPARE(onPage->geometry(), QRect(7, 7, 20, 6));
}

// The two rows that the other _data methods borrow by calling this one. Both are needed because Qt
// holds back a hidden widget's resize events until it is shown, so the two states take different
// paths to WM_SIZE.
void WindowFunctionsTest::measures_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("hidden") << false;
    QTest::newRow("shown") << true;
}

void WindowFunctionsTest::measures()
{
    QFETCH(bool, shown);
    showIf(shown);

    // A RECT's right and bottom lie one past the last pixel, while QRect::right() is left + width
    // - 1. That is why the expected values are built from left + width and top + height.
    const QRect outer = m_frame->frameGeometry();
    const win::RECT window = rectOf(m_window);
    QCOMPARE((QList<int>{window.left, window.top, window.right, window.bottom}),
             (QList<int>{outer.left(), outer.top(), outer.left() + outer.width(), outer.top() + outer.height()}));
    QCOMPARE(layout::ClientWidth(m_window), 557);
    QCOMPARE(layout::ClientHeight(m_window), 450);

    // What registration computes: the control's place in the client area.
    const int side = layout::SideFrameWidth(m_window);
    QCOMPARE(layout::WindowLeft(m_controlHandle) - layout::WindowLeft(m_window) - side, 10);
    QCOMPARE(layout::WindowTop(m_controlHandle) - layout::WindowTop(m_window) - layout::TopFrameHeight(m_window), 20);
    // The distances to the far edges: 557 - 10 - 100 = 447 to the right and 450 - 20 - 30 = 400 to
    // the bottom. The bottom check can subtract the side width as well because the fixture's
    // bottom margin equals its side margins.
    QCOMPARE(layout::WindowRight(m_window) - layout::WindowRight(m_controlHandle) - side, 447);
    QCOMPARE(layout::WindowBottom(m_window) - layout::WindowBottom(m_controlHandle) - side, 400);

    const win::RECT control = rectOf(m_controlHandle);
    const QPoint global = m_control->mapToGlobal(QPoint(0, 0));
    QCOMPARE((QList<int>{control.left, control.top, control.right, control.bottom}),
             (QList<int>{global.x(), global.y(), global.x() + 100, global.y() + 30}));
    QCOMPARE(layout::ClientWidth(m_controlHandle), 100);
    QCOMPARE(layout::ClientHeight(m_controlHandle), 30);
    // A control has no frame: its window rectangle and its client area are the same size, so both
    // frame measures are 0.
    QCOMPARE(layout::SideFrameWidth(m_controlHandle), 0);
    QCOMPARE(layout::TopFrameHeight(m_controlHandle), 0);
}

void WindowFunctionsTest::procedureRoundTrip()
{
    // The procedure travels as an integer through GetWindowLongA and SetWindowLongA; with unequal
    // sizes the casts below could lose part of the pointer.
    static_assert(sizeof(win::LONG_PTR) == sizeof(win::WNDPROC));
    // A new window already has a procedure that can be saved and called. The last check compares
    // m_window's with this value, so both windows must also start with the same one.
    const win::LONG_PTR initial = win::GetWindowLongA(m_controlHandle, win::GWL_WNDPROC);
    QVERIFY(initial != 0);
    QCOMPARE(win::CallWindowProcA(reinterpret_cast<win::WNDPROC>(initial), m_controlHandle, 0x1234, 1, 2),
             win::LRESULT{0});

    const auto recording = reinterpret_cast<win::LONG_PTR>(&recordingProcedure);
    // Setting returns the procedure that was there before, which is how a caller that hooks a
    // window learns whom to pass messages on to.
    QCOMPARE(win::SetWindowLongA(m_controlHandle, win::GWL_WNDPROC, recording), initial);
    QCOMPARE(win::GetWindowLongA(m_controlHandle, win::GWL_WNDPROC), recording);
    QCOMPARE(win::CallWindowProcA(&recordingProcedure, m_controlHandle, 0x1234, 1, 2), win::LRESULT{42});
    QCOMPARE(deliveries.size(), std::size_t{1});
    QCOMPARE(deliveries[0].message, 0x1234u);

    // Only the procedure is kept; other indexes read 0 and change nothing.
    constexpr int userData = -21;
    QCOMPARE(win::GetWindowLongA(m_controlHandle, userData), win::LONG_PTR{0});
    QCOMPARE(win::SetWindowLongA(m_controlHandle, userData, 5), win::LONG_PTR{0});
    QCOMPARE(win::GetWindowLongA(m_controlHandle, win::GWL_WNDPROC), recording);
    // Other windows keep theirs.
    QCOMPARE(win::GetWindowLongA(m_window, win::GWL_WNDPROC), initial);
}

void WindowFunctionsTest::moveWindowDeliversSizeInside_data()
{
    measures_data();
}

void WindowFunctionsTest::moveWindowDeliversSizeInside()
{
    QFETCH(bool, shown);
    showIf(shown);
    win::SetWindowLongA(m_controlHandle, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&recordingProcedure));

    QVERIFY(win::MoveWindow(m_controlHandle, 5, 6, 200, 100, win::TRUE));
    // No events are processed between the move and this check, so the one delivery must have come
    // from inside MoveWindow, for the hidden widget too.
    QCOMPARE(deliveries.size(), std::size_t{1});
    QCOMPARE(deliveries[0].window, m_controlHandle);
    QCOMPARE(deliveries[0].message, win::WM_SIZE);
    QCOMPARE(deliveries[0].wParam, win::SIZE_RESTORED);
    QCOMPARE(deliveries[0].lParam, win::MakeSizeParam(200, 100));
    QCOMPARE(deliveries[0].widgetSize, QSize(200, 100));
    QCOMPARE(m_control->geometry(), QRect(5, 6, 200, 100));

    // Showing a hidden window later brings Qt's held-back resize event: not a second WM_SIZE.
    showIf(!shown);
    // In the hidden row the window has just been shown and the held-back events run here; in the
    // shown row this only drains what is still queued. Neither may add a delivery.
    QCoreApplication::processEvents();
    QCOMPARE(deliveries.size(), std::size_t{1});

    // A move alone is no size change.
    QVERIFY(win::MoveWindow(m_controlHandle, 7, 8, 200, 100, win::TRUE));
    QCOMPARE(deliveries.size(), std::size_t{1});
    QCOMPARE(m_control->pos(), QPoint(7, 8));

    // Negative sizes count as 0. The step from 200 x 100 to 0 x 0 is a real change, so it brings a
    // second WM_SIZE, with both halves of lParam 0.
    QVERIFY(win::MoveWindow(m_controlHandle, 7, 8, -5, -30, win::TRUE));
    QCOMPARE(deliveries.size(), std::size_t{2});
    QCOMPARE(deliveries[1].lParam, win::MakeSizeParam(0, 0));
}

void WindowFunctionsTest::nestedParentBeforeChild_data()
{
    measures_data();
}

void WindowFunctionsTest::nestedParentBeforeChild()
{
    QFETCH(bool, shown);
    showIf(shown);
    innerControl = m_innerHandle;
    win::SetWindowLongA(m_controlHandle, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&parentProcedure));
    win::SetWindowLongA(m_innerHandle, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&childProcedure));

    // The parent gets 200 x 100 and, still inside its WM_SIZE, gives the child half of each: 100 x
    // 50 at (1, 2).
    win::MoveWindow(m_controlHandle, 10, 20, 200, 100, win::TRUE);

    QCOMPARE(trail, (QStringList{"parent begins 200x100", "child 100x50", "parent ends"}));
    QCOMPARE(m_inner->geometry(), QRect(1, 2, 100, 50));
}

void WindowFunctionsTest::topLevelMoveWindow_data()
{
    measures_data();
}

void WindowFunctionsTest::topLevelMoveWindow()
{
    QFETCH(bool, shown);
    showIf(shown);
    win::SetWindowLongA(m_window, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&recordingProcedure));

    // For a top-level window the numbers are the outer rectangle on the screen: right 120 + 600 =
    // 720, bottom 70 + 520 = 590. WM_SIZE carries the client area instead: 600 - 8 = 592 by 520 -
    // 54 = 466.
    QVERIFY(win::MoveWindow(m_window, 120, 70, 600, 520, win::TRUE));

    QCOMPARE(m_frame->frameGeometry(), QRect(120, 70, 600, 520));
    const win::RECT rect = rectOf(m_window);
    QCOMPARE((QList<int>{rect.left, rect.top, rect.right, rect.bottom}), (QList<int>{120, 70, 720, 590}));
    QCOMPARE(deliveries.size(), std::size_t{1});
    QCOMPARE(deliveries[0].window, m_window);
    QCOMPARE(deliveries[0].wParam, win::SIZE_RESTORED);
    QCOMPARE(deliveries[0].lParam, win::MakeSizeParam(592, 466));
    // The client gets its size from the frame's layout, so that layout must have run before the
    // procedure is called, even while the window is hidden.
    QCOMPARE(deliveries[0].widgetSize, QSize(592, 466));

    showIf(!shown);
    QCoreApplication::processEvents();
    QCOMPARE(deliveries.size(), std::size_t{1});
}

void WindowFunctionsTest::anchoredControlFollowsItsWindow_data()
{
    measures_data();
}

void WindowFunctionsTest::anchoredControlFollowsItsWindow()
{
    QFETCH(bool, shown);
    showIf(shown);
    layout::StartAnchoredLayout();
    layout::AnchorControl(m_controlHandle, 1, 1, 1, 1);
    layout::AnchorControl(m_innerHandle, 1, 1, 1, 1);
    // Two anchored controls under two different parents: the window for the control, and the
    // control itself for the inner one.
    QCOMPARE(layout::ParentList().size(), std::size_t{2});

    const QRect outer = m_frame->frameGeometry();
    // The client grows to 657 x 500. The control keeps 10 and 447 at its sides, 20 and 400 above
    // and below: 200 x 80. The inner one keeps 1 and 49, 2 and 18 within that: 150 x 60.
    win::MoveWindow(m_window, outer.left(), outer.top(), outer.width() + 100, outer.height() + 50, win::TRUE);

    // The control keeps its four distances in the grown client area, and its own pass, nested
    // inside, does the same for the inner control.
    QCOMPARE(m_control->geometry(), QRect(10, 20, 200, 80));
    QCOMPARE(m_inner->geometry(), QRect(1, 2, 150, 60));

    // The user drags the frame: the same passes, now from Qt's own resize.
    if (shown) {
        // Only the shown row can do this, as Qt would hold back a hidden frame's resize event. The
        // client is 50 narrower, 607, so the widths become 607 - 457 = 150 and 150 - 50 = 100.
        m_frame->resize(m_frame->width() - 50, m_frame->height());
        QCOMPARE(m_control->geometry(), QRect(10, 20, 150, 80));
        QCOMPARE(m_inner->geometry(), QRect(1, 2, 100, 60));
    }
}

void WindowFunctionsTest::minimizingTellsTheWindow()
{
    showIf(true);
    win::SetWindowLongA(m_window, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&recordingProcedure));
    // The control records too, so that the loop below can prove that minimising sends it nothing.
    win::SetWindowLongA(m_controlHandle, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&recordingProcedure));

    m_frame->setWindowState(Qt::WindowMinimized);

    // Only the first delivery's content is pinned; further ones are allowed as long as they go to
    // the window itself.
    QVERIFY(!deliveries.empty());
    QCOMPARE(deliveries[0].window, m_window);
    QCOMPARE(deliveries[0].wParam, win::SIZE_MINIMIZED);
    // A minimised window's client area is empty, as on the platform.
    QCOMPARE(deliveries[0].lParam, win::MakeSizeParam(0, 0));
    QCOMPARE(layout::ClientWidth(m_window), 0);
    QCOMPARE(layout::ClientHeight(m_window), 0);
    for (const Delivery &delivery : deliveries)
        QCOMPARE(delivery.window, m_window);

    // Restoring gives the size back, and tells the window.
    deliveries.clear();
    m_frame->setWindowState(Qt::WindowNoState);
    QVERIFY(!deliveries.empty());
    QCOMPARE(deliveries[0].window, m_window);
    QCOMPARE(deliveries[0].wParam, win::SIZE_RESTORED);
    QCOMPARE(deliveries[0].lParam, win::MakeSizeParam(557, 450));
    QCOMPARE(layout::ClientWidth(m_window), 557);
}

void WindowFunctionsTest::destroyedWindowIsUnknown()
{
    const win::HWND control = m_controlHandle;
    const win::HWND inner = m_innerHandle;
    // Takes the inner control with it, so both handles go dead at once. They were copied before
    // because the loop needs their old values. Qt also removes the control from its parent, so
    // cleanup() does not delete it again.
    delete m_control;
    m_control = nullptr;

    for (const win::HWND window : {control, inner}) {
        win::RECT rect{1, 2, 3, 4};
        QCOMPARE(win::GetWindowRect(window, &rect), win::FALSE);
        QCOMPARE(win::GetClientRect(window, &rect), win::FALSE);
        QCOMPARE(layout::WindowLeft(window), 0);
        QCOMPARE(layout::WindowWidth(window), 0);
        QCOMPARE(layout::ClientHeight(window), 0);
        QCOMPARE(layout::SideFrameWidth(window), 0);
        QCOMPARE(layout::TopFrameHeight(window), 0);
        QCOMPARE(win::GetParent(window), win::HWND{});
        QCOMPARE(win::FrameOf(window), static_cast<QWidget *>(nullptr));
        QCOMPARE(win::GetWindowLongA(window, win::GWL_WNDPROC), win::LONG_PTR{0});
        // The 1 is no callable procedure; it must be refused, with 0 as the answer, and not be
        // stored for a window that is gone.
        QCOMPARE(win::SetWindowLongA(window, win::GWL_WNDPROC, 1), win::LONG_PTR{0});
        QCOMPARE(win::MoveWindow(window, 0, 0, 10, 10, win::TRUE), win::FALSE);
    }
    // The window itself lives on.
    QCOMPARE(layout::ClientWidth(m_window), 557);
    QCOMPARE(win::HandleOf(m_client), m_window);
}

// Widgets need a QApplication, so this test cannot use the guiless main that the tests without
// widgets use.
QTEST_MAIN(WindowFunctionsTest)
#include "tst_windowfunctions.moc"
