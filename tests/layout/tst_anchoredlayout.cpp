// The anchored layout over the recording fake: measures, registration, and the resize pass with
// its exact MoveWindow sequence.

#include "fakewindowfunctions.h"
#include "layout/anchoredlayout.h"
#include "layout/windowmeasures.h"
#include "mainwindowtree.h"
#include "ui/mainwindowanchors.h"

#include <QList>
#include <QStringList>
#include <QTest>

#include <array>
#include <cstdint>

namespace tarnivo::layout {

// Readable failures for QCOMPARE on records.
char *toString(const AnchorRecord &r)
{
    // Kept in the namespace of AnchorRecord because QCOMPARE finds a toString overload through
    // argument-dependent lookup; elsewhere a failed comparison would not print the record.
    const QString text = QStringLiteral("{%1 in %2: %3,%4,%5,%6 %7x%8 flags %9%10%11%12}")
                             .arg(QString::fromStdString(fake::NameOf(r.control)),
                                  QString::fromStdString(fake::NameOf(r.parent)))
                             .arg(r.leftDistance)
                             .arg(r.topDistance)
                             .arg(r.rightDistance)
                             .arg(r.bottomDistance)
                             .arg(r.width)
                             .arg(r.height)
                             .arg(r.anchorLeft)
                             .arg(r.anchorTop)
                             .arg(r.anchorRight)
                             .arg(r.anchorBottom);
    // QtTest releases the returned text with delete[], so it must be a fresh heap copy, which
    // qstrdup makes; a pointer into the temporary byte array would dangle.
    return qstrdup(text.toUtf8().constData());
}

} // namespace tarnivo::layout

namespace {

using namespace tarnivo;
using tarnivo::testing::MainWindowTree;

using Measure = std::int32_t (*)(win::HWND);
// The order is a contract: the expected lists in measures_data and measuresAskEveryTime are read
// position by position against it, so a measure added or moved here must be added or moved in
// those lists too.
constexpr std::array<Measure, 10> kMeasures{
    layout::WindowLeft,   layout::WindowTop,   layout::WindowRight,  layout::WindowBottom,   layout::WindowWidth,
    layout::WindowHeight, layout::ClientWidth, layout::ClientHeight, layout::SideFrameWidth, layout::TopFrameHeight};

QList<int> measureAll(win::HWND window)
{
    QList<int> values;
    for (Measure measure : kMeasures)
        values.append(measure(window));
    return values;
}

// A previous procedure that answers with a value chosen by the test and notes what reached it.
struct Received {
    win::HWND window = nullptr;
    win::UINT message = 0;
    win::WPARAM wParam = 0;
    win::LPARAM lParam = 0;
    int count = 0;
};
// A window procedure is a plain function pointer with no room for context, so the test and
// answeringProcedure share these two globals. init() resets both, otherwise a count or answer from
// one data row would leak into the next.
Received received;
win::LRESULT answer = 0;

win::LRESULT answeringProcedure(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    // The right-hand side reads the old count before the assignment replaces the struct, so the
    // counter keeps rising while the other fields hold the latest message only.
    received = {window, message, wParam, lParam, received.count + 1};
    return answer;
}

// Serves only as an address different from the other procedures, to play a foreign subclass in
// knownParentKeepsItsRecord; no test sends a message through it.
win::LRESULT otherProcedure(win::HWND, win::UINT, win::WPARAM, win::LPARAM)
{
    return 0;
}

// Turns a procedure address into a stable word, so that the expected journals can be written as
// literals. Any address not listed, null included, reads as "other".
QString procedureName(win::WNDPROC procedure)
{
    if (procedure == &fake::InitialProcedure)
        return QStringLiteral("initial");
    if (procedure == &layout::LayoutWindowProc)
        return QStringLiteral("layout");
    if (procedure == &answeringProcedure)
        return QStringLiteral("answering");
    return QStringLiteral("other");
}

QString nameOf(win::HWND window)
{
    return QString::fromStdString(fake::NameOf(window));
}

// Gives each journal entry one line of text, which the tests compare literally; changing a format
// here breaks the expected lists below.
QString format(const fake::Call &call)
{
    switch (call.kind) {
    case fake::Call::Kind::MoveWindow:
        // The suffix appears only when repaint is not TRUE, so an expected line without it also
        // checks that repainting was requested.
        return QStringLiteral("MoveWindow %1 %2,%3,%4,%5%6")
            .arg(nameOf(call.window))
            .arg(call.x)
            .arg(call.y)
            .arg(call.width)
            .arg(call.height)
            .arg(call.repaint == win::TRUE ? QString() : QStringLiteral(" without repaint"));
    case fake::Call::Kind::SetWindowLongA:
        return QStringLiteral("SetWindowLongA %1 %2 %3")
            .arg(nameOf(call.window))
            .arg(call.index)
            .arg(procedureName(reinterpret_cast<win::WNDPROC>(call.value)));
    case fake::Call::Kind::CallWindowProcA:
        // The message is printed in hexadecimal, so WM_SIZE reads 0x5. lParam is split into its
        // low and high 16 bits, the client width and height of WM_SIZE: 657 + 500 * 65536 prints
        // as 657x500. For a message that carries no size the two halves are just numbers.
        return QStringLiteral("CallWindowProcA %1 %2 message 0x%3 wParam %4 lParam %5x%6")
            .arg(procedureName(call.procedure), nameOf(call.window))
            .arg(call.message, 0, 16)
            .arg(call.wParam)
            .arg(call.lParam & 0xffff)
            .arg((call.lParam >> 16) & 0xffff);
    }
    return {};
}

QStringList journal()
{
    QStringList lines;
    for (const fake::Call &call : fake::Journal())
        lines.append(format(call));
    return lines;
}

// Picks the moves of direct children out of a journal that may also hold nested passes: for the
// main window, the moves of the views inside the tab control are left out. The parent is asked for
// now, not when the move was made, so the windows must still exist.
QStringList movesOfChildrenOf(win::HWND parent)
{
    QStringList lines;
    for (const fake::Call &call : fake::Journal()) {
        if (call.kind == fake::Call::Kind::MoveWindow && win::GetParent(call.window) == parent)
            lines.append(format(call));
    }
    return lines;
}

// geometry is left, top, right and bottom distance, then width and height; flags are left, top,
// right, bottom. The braces fill AnchorRecord by position, so this must follow the order of its
// fields.
layout::AnchorRecord record(win::HWND parent, win::HWND control, std::array<int, 6> geometry, std::array<int, 4> flags)
{
    return {parent,      control,     geometry[0], geometry[1], geometry[2], geometry[3],
            geometry[4], geometry[5], flags[0],    flags[1],    flags[2],    flags[3]};
}

// The rectangle is in screen coordinates, so two of them compare meaningfully only while the main
// window itself stays where it is.
win::RECT windowRect(win::HWND window)
{
    win::RECT rect;
    win::GetWindowRect(window, &rect);
    return rect;
}

bool sameRect(const win::RECT &a, const win::RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// QtTest runs init() and cleanup() around every test function and every data row, so each starts
// with an empty window tree and empty lists. A slot ending in _data supplies the rows of the slot
// with the same name before the suffix.
class AnchoredLayoutTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void measures_data();
    void measures();
    void measuresAskEveryTime();

    void registersTheMainWindow();
    void knownParentKeepsItsRecord();
    void controlRegisteredTwiceMovesTwice();
    void controlWithoutParent();
    void findParentRecord();
    void startingAgainEmptiesTheLists();

    void placement_data();
    void placement();
    void mainWindowGrows();
    void tabControlSizedFromAnywhere();
    void sameSizeSameMoves_data();
    void sameSizeSameMoves();
    void passRunsWhateverTheKind_data();
    void passRunsWhateverTheKind();
    void forwardsEveryMessage_data();
    void forwardsEveryMessage();
    void tinySizeThenBack();
    void messageWithoutParentRecord_data();
    void messageWithoutParentRecord();
};

void AnchoredLayoutTest::init()
{
    fake::Reset();
    // Must come before any AnchorControl: without started lists a registration records nothing, as
    // the end of messageWithoutParentRecord shows.
    layout::StartAnchoredLayout();
    received = {};
    answer = 0;
}

void AnchoredLayoutTest::cleanup()
{
    // Some tests release the layout themselves, so this can be the second release in a row and has
    // to be harmless then.
    layout::ReleaseAnchoredLayout();
}

void AnchoredLayoutTest::measures_data()
{
    // The frame thicknesses decide the client area: 565 x 504 outside with 4, 50, 4, 4 leaves 565
    // - 8 = 557 by 504 - 54 = 450.
    QTest::addColumn<QList<int>>("frame"); // left, top, right, bottom; empty: no such window
    QTest::addColumn<QString>("handle");
    QTest::addColumn<QList<int>>("expected");

    // The last two values are derived, not read from the frame: the side frame is half the width
    // difference, (565 - 557) / 2 = 4, and the top frame is the height difference less one side
    // frame, 54 - 4 = 50.
    QTest::newRow("framed") << QList<int>{4, 50, 4, 4} << "live"
                            << QList<int>{100, 50, 665, 554, 565, 504, 557, 450, 4, 50};
    // A width difference of 7 is halved to 3, the remainder dropped, and the top frame takes up
    // the rest: 54 - 3 = 51, although the real top edge is 50.
    QTest::newRow("odd difference") << QList<int>{4, 50, 3, 4} << "live"
                                    << QList<int>{100, 50, 665, 554, 565, 504, 558, 450, 3, 51};
    QTest::newRow("client fills the window")
        << QList<int>{0, 0, 0, 0} << "live" << QList<int>{100, 50, 665, 554, 565, 504, 565, 504, 0, 0};
    // The client area is wider than the window, 572 against 565. Halving -7 must round towards
    // zero to -3; an arithmetic shift would give -4. The top frame then becomes 54 + 3 = 57.
    QTest::newRow("odd negative difference")
        << QList<int>{-4, 50, -3, 4} << "live" << QList<int>{100, 50, 665, 554, 565, 504, 572, 450, -3, 57};
    // With parentheses this is a list of ten zeros, one for each measure; braces would make a list
    // of the two numbers 10 and 0.
    QTest::newRow("destroyed window") << QList<int>{4, 50, 4, 4} << "destroyed" << QList<int>(10, 0);
    QTest::newRow("never issued") << QList<int>{4, 50, 4, 4} << "never issued" << QList<int>(10, 0);
    QTest::newRow("null") << QList<int>{4, 50, 4, 4} << "null" << QList<int>(10, 0);
}

void AnchoredLayoutTest::measures()
{
    QFETCH(QList<int>, frame);
    QFETCH(QString, handle);
    QFETCH(QList<int>, expected);

    // The window is created in every row, also where another handle is measured afterwards, so the
    // zeros of those rows come from the handle and not from an empty tree.
    win::HWND window = fake::CreateWindow("window", nullptr, 100, 50, 565, 504,
                                          {frame[0], frame[1], frame[2], frame[3]});
    if (handle == "destroyed")
        fake::DestroyWindow(window);
    else if (handle == "never issued")
        window = reinterpret_cast<win::HWND>(std::uintptr_t{4711});
    else if (handle == "null")
        window = nullptr;

    QCOMPARE(measureAll(window), expected);
}

void AnchoredLayoutTest::measuresAskEveryTime()
{
    const win::HWND window = fake::CreateWindow("window", nullptr, 100, 50, 565, 504, {4, 50, 4, 4});
    QCOMPARE(layout::WindowWidth(window), 565);

    win::MoveWindow(window, 10, 20, 600, 300, win::TRUE);
    // No measure may be cached: after the move the right edge is 10 + 600 = 610 and the client
    // area 600 - 8 by 300 - 54, while the frame stays 4 and 50. The extra parentheses keep the
    // commas of the list from splitting the macro's arguments.
    QCOMPARE(measureAll(window), (QList<int>{10, 20, 610, 320, 600, 300, 592, 246, 4, 50}));

    fake::DestroyWindow(window);
    QCOMPARE(measureAll(window), QList<int>(10, 0));
}

void AnchoredLayoutTest::registersTheMainWindow()
{
    const MainWindowTree tree;
    tree.registerControls();

    const win::HWND main = tree.window();
    const win::HWND tabs = tree.tabControl();
    // The right and bottom distances are what the parent's client area leaves over: for 选择夹1, 557
    // - 4 - 550 = 3 and 450 - 131 - 305 = 14. 广告 is wider than its parent, so its right distance
    // is 557 - 576 = -19 and is kept negative.
    QList<layout::AnchorRecord> expected{
        record(main, tabs, {4, 131, 3, 14, 550, 305}, {1, 1, 1, 1}),
        record(main, tree["广告"], {0, 1, -19, 338, 576, 111}, {1, 1, 1, 0}),
    };
    // The views are measured against the tab control's client area, 550 x 305, not the main
    // window's: 550 - 2 - 545 = 3 and 305 - 24 - 275 = 6.
    for (const char *view : testing::kEngineViews)
        expected.append(record(tabs, tree[view], {2, 24, 3, 6, 545, 275}, {1, 1, 1, 1}));
    expected.append(record(main, tree["编辑框1"], {64, 103, 149, 327, 344, 20}, {1, 1, 1, 0}));
    expected.append(record(main, tree["按钮1"], {496, 101, 5, 325, 56, 24}, {0, 1, 1, 0}));
    expected.append(record(main, tree["按钮2"], {424, 101, 77, 325, 56, 24}, {0, 1, 1, 0}));
    expected.append(record(main, tree["超级链接框1"], {304, 105, 149, 330, 104, 15}, {0, 1, 1, 0}));

    const auto &anchors = layout::AnchorList();
    // Checked before the loop, which indexes the list up to the number of expected records.
    QCOMPARE(anchors.size(), std::size_t{16});
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(anchors[static_cast<std::size_t>(i)], expected[i]);

    const auto initial = reinterpret_cast<win::LONG_PTR>(&fake::InitialProcedure);
    // Each parent appears once, in the order its first child was registered, with the procedure it
    // had before subclassing; that is the one messages are forwarded to.
    QCOMPARE(layout::ParentList(), (std::vector<layout::ParentRecord>{{main, initial}, {tabs, initial}}));

    // Both parents subclassed once each, and nothing moved or forwarded.
    QCOMPARE(journal(), (QStringList{"SetWindowLongA main window -4 layout", "SetWindowLongA 选择夹1 -4 layout"}));
    const auto layoutProc = reinterpret_cast<win::LONG_PTR>(&layout::LayoutWindowProc);
    QCOMPARE(win::GetWindowLongA(main, win::GWL_WNDPROC), layoutProc);
    QCOMPARE(win::GetWindowLongA(tabs, win::GWL_WNDPROC), layoutProc);
    // A view is a registered control but nobody's parent, so its procedure stays untouched.
    QCOMPARE(win::GetWindowLongA(tree["百度"], win::GWL_WNDPROC), initial);
}

void AnchoredLayoutTest::knownParentKeepsItsRecord()
{
    const MainWindowTree tree;
    const win::HWND main = tree.window();
    layout::AnchorControl(tree["按钮1"], 0, 1, 1, 0);

    // Someone else subclasses the window in between: the second registration must neither take
    // that procedure as the previous one nor subclass again.
    win::SetWindowLongA(main, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&otherProcedure));
    // The foreign SetWindowLongA above is in the journal as well and has to go, so that an empty
    // journal afterwards proves the second registration made no such call.
    fake::ClearJournal();
    layout::AnchorControl(tree["按钮2"], 0, 1, 1, 0);

    QVERIFY(journal().isEmpty());
    QCOMPARE(layout::AnchorList().size(), std::size_t{2});
    QCOMPARE(layout::ParentList(),
             (std::vector<layout::ParentRecord>{{main, reinterpret_cast<win::LONG_PTR>(&fake::InitialProcedure)}}));
    QCOMPARE(win::GetWindowLongA(main, win::GWL_WNDPROC), reinterpret_cast<win::LONG_PTR>(&otherProcedure));
}

void AnchoredLayoutTest::controlRegisteredTwiceMovesTwice()
{
    const MainWindowTree tree;
    const win::HWND button = tree["按钮1"];
    layout::AnchorControl(button, 0, 1, 1, 0);
    layout::AnchorControl(button, 1, 1, 0, 0);

    const auto &anchors = layout::AnchorList();
    QCOMPARE(anchors.size(), std::size_t{2});
    // Both records hold the same geometry because nothing moved between the two registrations;
    // only the flags differ.
    QCOMPARE(anchors[0], record(tree.window(), button, {496, 101, 5, 325, 56, 24}, {0, 1, 1, 0}));
    QCOMPARE(anchors[1], record(tree.window(), button, {496, 101, 5, 325, 56, 24}, {1, 1, 0, 0}));
    QCOMPARE(layout::ParentList().size(), std::size_t{1});

    fake::ClearJournal();
    // Outside 665 x 554 means a client area of 657 x 500. The first record moves the button to 657
    // - 5 - 56 = 596, the second puts it back at 496, so the later registration decides the final
    // place.
    fake::ResizeByUser(tree.window(), 665, 554);
    QCOMPARE(journal(),
             (QStringList{
                 "MoveWindow 按钮1 596,101,56,24",
                 "MoveWindow 按钮1 496,101,56,24",
                 "CallWindowProcA initial main window message 0x5 wParam 0 lParam 657x500",
             }));
}

void AnchoredLayoutTest::controlWithoutParent()
{
    const MainWindowTree tree;
    layout::AnchorControl(tree.window(), 1, 1, 1, 1);

    QCOMPARE(layout::AnchorList().size(), std::size_t{1});
    // A top-level window still gets both records, with a null parent and 0 as the previous
    // procedure, since there is no window to read one from.
    QCOMPARE(layout::AnchorList()[0].parent, win::HWND{});
    QCOMPARE(layout::AnchorList()[0].width, 565);
    QCOMPARE(layout::ParentList(), (std::vector<layout::ParentRecord>{{nullptr, 0}}));
    // The subclassing call is made and fails; the window keeps its own procedure.
    QCOMPARE(journal(), QStringList{"SetWindowLongA (none) -4 layout"});
    QCOMPARE(win::GetWindowLongA(tree.window(), win::GWL_WNDPROC),
             reinterpret_cast<win::LONG_PTR>(&fake::InitialProcedure));
}

void AnchoredLayoutTest::findParentRecord()
{
    const MainWindowTree tree;
    // The result is a position counted from 1, with -1 for a window that is not a recorded parent;
    // 0 is not the "not found" value.
    QCOMPARE(layout::FindParentRecord(tree.window()), -1);
    QCOMPARE(layout::FindParentRecord(nullptr), -1);

    tree.registerControls();
    QCOMPARE(layout::FindParentRecord(tree.window()), 1);
    QCOMPARE(layout::FindParentRecord(tree.tabControl()), 2);
    // Being registered as a control is not enough: only parents are looked up.
    QCOMPARE(layout::FindParentRecord(tree["按钮1"]), -1);
    QCOMPARE(layout::FindParentRecord(nullptr), -1);

    layout::ReleaseAnchoredLayout();
    QCOMPARE(layout::FindParentRecord(tree.window()), -1);
}

void AnchoredLayoutTest::startingAgainEmptiesTheLists()
{
    const MainWindowTree tree;
    tree.registerControls();
    QCOMPARE(layout::AnchorList().size(), std::size_t{16});

    // Starting while the lists are full must not keep the old records, or every control would be
    // moved once for each start.
    layout::StartAnchoredLayout();
    QVERIFY(layout::AnchorList().empty());
    QVERIFY(layout::ParentList().empty());
}

void AnchoredLayoutTest::placement_data()
{
    // 按钮1 stands at (496, 101), 56 x 24, 5 from the right and 325 from the bottom of a
    // 557 x 450 client area, which then grows to 657 x 500.
    QTest::addColumn<QList<int>>("flags");
    // x, y, width and height, as format() prints them after the window name.
    QTest::addColumn<QString>("move");

    // Anchored on both sides, a control keeps both distances and its size gives way: 657 - 496 - 5
    // = 156 wide and 500 - 101 - 325 = 74 high.
    QTest::newRow("all four") << QList<int>{1, 1, 1, 1} << "496,101,156,74";
    QTest::newRow("left and top") << QList<int>{1, 1, 0, 0} << "496,101,56,24";
    // With right but not left set, the width stays and the left edge follows: 657 - 5 - 56 = 596.
    QTest::newRow("top and right") << QList<int>{0, 1, 1, 0} << "596,101,56,24";
    QTest::newRow("left, top and right") << QList<int>{1, 1, 1, 0} << "496,101,156,24";
    QTest::newRow("left and right only") << QList<int>{1, 0, 1, 0} << "496,101,156,24";
    // The same rule vertically: 500 - 325 - 24 = 151.
    QTest::newRow("bottom only") << QList<int>{0, 0, 0, 1} << "496,151,56,24";
    QTest::newRow("right and bottom") << QList<int>{0, 0, 1, 1} << "596,151,56,24";
    // An axis without any flag behaves as if anchored left or top.
    QTest::newRow("none keeps left and top") << QList<int>{0, 0, 0, 0} << "496,101,56,24";
    // Any nonzero flag counts; a comparison with 1 or a test for a positive value would fail this
    // row or the one with -1.
    QTest::newRow("2 counts as set") << QList<int>{2, 2, 2, 2} << "496,101,156,74";
    QTest::newRow("2 on the right") << QList<int>{0, 1, 2, 0} << "596,101,56,24";
    QTest::newRow("-1 counts as set") << QList<int>{-1, 0, -1, 0} << "496,101,156,24";
}

void AnchoredLayoutTest::placement()
{
    QFETCH(QList<int>, flags);
    QFETCH(QString, move);

    const MainWindowTree tree;
    layout::AnchorControl(tree["按钮1"], flags[0], flags[1], flags[2], flags[3]);
    // The flags are stored as given, 2 and -1 included, not reduced to 0 or 1. The reference stays
    // valid because nothing is registered after it.
    const layout::AnchorRecord &stored = layout::AnchorList().at(0);
    QCOMPARE((QList<int>{stored.anchorLeft, stored.anchorTop, stored.anchorRight, stored.anchorBottom}), flags);

    fake::ClearJournal();
    fake::ResizeByUser(tree.window(), 665, 554);
    QCOMPARE(movesOfChildrenOf(tree.window()), QStringList{"MoveWindow 按钮1 " + move});
}

void AnchoredLayoutTest::mainWindowGrows()
{
    const MainWindowTree tree;
    tree.registerControls();
    // A copy, not a reference: the comparison at the end must show that a pass leaves the stored
    // distances as they were at registration.
    const std::vector<layout::AnchorRecord> before = layout::AnchorList();
    fake::ClearJournal();

    fake::ResizeByUser(tree.window(), 665, 554);

    // The ten view moves and the tab control's own forward stand between its MoveWindow and the
    // move of 广告, because the tab control's pass runs inside that MoveWindow. Each parent forwards
    // WM_SIZE only after moving its children. The views get 650 - 2 - 3 = 645 by 355 - 24 - 6 =
    // 325; 广告 gets 657 + 19 = 676.
    QCOMPARE(journal(),
             (QStringList{
                 "MoveWindow 选择夹1 4,131,650,355",
                 "MoveWindow 百度 2,24,645,325",
                 "MoveWindow Google 2,24,645,325",
                 "MoveWindow 网易 2,24,645,325",
                 "MoveWindow 搜狐 2,24,645,325",
                 "MoveWindow 雅虎 2,24,645,325",
                 "MoveWindow 新浪 2,24,645,325",
                 "MoveWindow 中搜 2,24,645,325",
                 "MoveWindow 一搜 2,24,645,325",
                 "MoveWindow Tom 2,24,645,325",
                 "MoveWindow Lumeca 2,24,645,325",
                 "CallWindowProcA initial 选择夹1 message 0x5 wParam 0 lParam 650x355",
                 "MoveWindow 广告 0,1,676,111",
                 "MoveWindow 编辑框1 64,103,444,20",
                 "MoveWindow 按钮1 596,101,56,24",
                 "MoveWindow 按钮2 524,101,56,24",
                 "MoveWindow 超级链接框1 404,105,104,15",
                 "CallWindowProcA initial main window message 0x5 wParam 0 lParam 657x500",
             }));
    QCOMPARE(layout::AnchorList(), before);
}

void AnchoredLayoutTest::tabControlSizedFromAnywhere()
{
    const MainWindowTree tree;
    tree.registerControls();
    fake::ClearJournal();

    // The tab control's pass depends on its own WM_SIZE alone: sizing it directly moves the ten
    // views and nothing that belongs to the main window.
    win::MoveWindow(tree.tabControl(), 4, 131, 650, 355, win::TRUE);

    QStringList expected{"MoveWindow 选择夹1 4,131,650,355"};
    for (const char *view : testing::kEngineViews)
        expected.append(QStringLiteral("MoveWindow %1 2,24,645,325").arg(QString::fromUtf8(view)));
    expected.append("CallWindowProcA initial 选择夹1 message 0x5 wParam 0 lParam 650x355");
    QCOMPARE(journal(), expected);
}

void AnchoredLayoutTest::sameSizeSameMoves_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("controls");
    // Six of the sixteen registrations have the main window as parent; the other ten are the
    // views.
    QTest::newRow("main window") << testing::kMainWindow << 6;
    QTest::newRow("tab control") << "选择夹1" << 10;
}

void AnchoredLayoutTest::sameSizeSameMoves()
{
    QFETCH(QString, parent);
    QFETCH(int, controls);

    const MainWindowTree tree;
    tree.registerControls();
    // Leaves the layout already settled at a size other than the registered one, so both messages
    // that follow ask for places the controls already have.
    fake::ResizeByUser(tree.window(), 665, 554);
    const win::HWND window = tree[parent.toStdString()];
    const win::LPARAM size = win::MakeSizeParam(layout::ClientWidth(window), layout::ClientHeight(window));

    fake::ClearJournal();
    fake::SendMessage(window, win::WM_SIZE, win::SIZE_RESTORED, size);
    const QStringList first = journal();
    fake::ClearJournal();
    fake::SendMessage(window, win::WM_SIZE, win::SIZE_RESTORED, size);

    // The moves plus one forward. The tab control is moved to the size it already has and so gets
    // no WM_SIZE, which keeps the views out of the main window's journal.
    QCOMPARE(first.size(), controls + 1);
    QCOMPARE(movesOfChildrenOf(window).size(), controls);
    QCOMPARE(journal(), first);
}

void AnchoredLayoutTest::passRunsWhateverTheKind_data()
{
    QTest::addColumn<quint64>("kind");
    // The casts to quint64 match the column's type; QFETCH requires the stored type and the
    // fetched type to be the same.
    QTest::newRow("restored") << quint64{win::SIZE_RESTORED};
    QTest::newRow("minimized") << quint64{win::SIZE_MINIMIZED};
    QTest::newRow("maximized") << quint64{win::SIZE_MAXIMIZED};
}

void AnchoredLayoutTest::passRunsWhateverTheKind()
{
    QFETCH(quint64, kind);

    const MainWindowTree tree;
    tree.registerControls();
    fake::ClearJournal();

    // The size carried by the message is not what the pass uses.
    fake::SendMessage(tree.window(), win::WM_SIZE, kind, win::MakeSizeParam(1, 2));

    // At the client size of registration every control gets its own place back.
    QCOMPARE(journal(),
             (QStringList{
                 "MoveWindow 选择夹1 4,131,550,305",
                 "MoveWindow 广告 0,1,576,111",
                 "MoveWindow 编辑框1 64,103,344,20",
                 "MoveWindow 按钮1 496,101,56,24",
                 "MoveWindow 按钮2 424,101,56,24",
                 "MoveWindow 超级链接框1 304,105,104,15",
                 QStringLiteral("CallWindowProcA initial main window message 0x5 wParam %1 lParam 1x2").arg(kind),
             }));
}

void AnchoredLayoutTest::forwardsEveryMessage_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<uint>("message");
    QTest::addColumn<quint64>("wParam");
    QTest::addColumn<qint64>("lParam");
    QTest::addColumn<qint64>("result");
    QTest::addColumn<int>("moves");

    QTest::newRow("private message") << testing::kMainWindow << 0x1234u << quint64{7} << qint64{-9} << qint64{42} << 0;
    QTest::newRow("close to the tab control") << "选择夹1" << 0x0010u << quint64{0} << qint64{0} << qint64{-1} << 0;
    // The registered client size leaves the tab control's size unchanged, so only the six direct
    // children move and no nested pass adds lines.
    QTest::newRow("size, with its result") << testing::kMainWindow << uint{win::WM_SIZE} << quint64{win::SIZE_RESTORED}
                                           << qint64{win::MakeSizeParam(557, 450)} << qint64{42} << 6;
}

void AnchoredLayoutTest::forwardsEveryMessage()
{
    QFETCH(QString, parent);
    QFETCH(uint, message);
    QFETCH(quint64, wParam);
    QFETCH(qint64, lParam);
    QFETCH(qint64, result);
    QFETCH(int, moves);

    const MainWindowTree tree;
    const win::HWND window = tree[parent.toStdString()];
    // Has to happen before the registration, which takes the procedure it finds as the previous
    // one; afterwards it would replace the layout's procedure instead.
    win::SetWindowLongA(window, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&answeringProcedure));
    tree.registerControls();
    fake::ClearJournal();
    answer = result;

    // The previous procedure's answer must come back unchanged, also for WM_SIZE after the pass
    // has run.
    QCOMPARE(fake::SendMessage(window, message, wParam, lParam), result);

    QCOMPARE(received.count, 1);
    QCOMPARE(received.window, window);
    QCOMPARE(received.message, message);
    QCOMPARE(received.wParam, wParam);
    QCOMPARE(received.lParam, lParam);
    const QStringList calls = journal();
    QCOMPARE(calls.size(), moves + 1);
    QCOMPARE(movesOfChildrenOf(window).size(), moves);
    // The forward is the last call, so the previous procedure sees WM_SIZE when the children are
    // already in place.
    QVERIFY2(calls.last().startsWith("CallWindowProcA answering " + parent), qPrintable(calls.last()));
}

void AnchoredLayoutTest::tinySizeThenBack()
{
    const MainWindowTree tree;
    // The places are noted before anything is registered or moved, as the reference for the return
    // to the old size.
    std::map<std::string, win::RECT> start;
    for (const ui::AnchorRegistration &row : ui::mainWindowAnchors())
        start[std::string(row.control)] = windowRect(tree[std::string(row.control)]);
    tree.registerControls();
    const std::vector<layout::AnchorRecord> before = layout::AnchorList();
    fake::ClearJournal();

    // Minimized: no client area at all. Sizes below zero go to MoveWindow as computed.
    fake::ResizeByUser(tree.window(), 8, 54, win::SIZE_MINIMIZED);
    QCOMPARE(layout::ClientWidth(tree.window()), 0);
    const QStringList tiny = journal();
    // Sixteen moves and two forwards. Entry 0 is the tab control, 1 to 10 the views, 11 the tab
    // control's forward, 12 to 16 the remaining children and 17 the main window's forward.
    QCOMPARE(tiny.size(), 18);
    // With a client area of 0 x 0 the size is 0 - 4 - 3 = -7 by 0 - 131 - 14 = -145.
    QCOMPARE(tiny.at(0), "MoveWindow 选择夹1 4,131,-7,-145");
    // The tab control's client area counts as 0 here, not -7: 0 - 2 - 3 = -5 and 0 - 24 - 6 = -30.
    QCOMPARE(tiny.at(1), "MoveWindow 百度 2,24,-5,-30");
    QCOMPARE(tiny.at(12), "MoveWindow 广告 0,1,19,111");
    QCOMPARE(tiny.at(14), "MoveWindow 按钮1 -61,101,56,24");

    fake::ResizeByUser(tree.window(), 565, 504, win::SIZE_RESTORED);
    // The way back works because each pass computes from the stored distances and sizes, not from
    // the current rectangles; otherwise the negative sizes would have destroyed the layout.
    for (const ui::AnchorRegistration &row : ui::mainWindowAnchors()) {
        const std::string control(row.control);
        QVERIFY2(sameRect(windowRect(tree[control]), start[control]), control.c_str());
    }
    QCOMPARE(layout::AnchorList(), before);
}

void AnchoredLayoutTest::messageWithoutParentRecord_data()
{
    QTest::addColumn<bool>("released");
    QTest::addColumn<uint>("message");
    QTest::newRow("size after release") << true << uint{win::WM_SIZE};
    QTest::newRow("other after release") << true << 0x1234u;
    QTest::newRow("size to a window never subclassed") << false << uint{win::WM_SIZE};
    QTest::newRow("other to a window never subclassed") << false << 0x1234u;
}

void AnchoredLayoutTest::messageWithoutParentRecord()
{
    QFETCH(bool, released);
    QFETCH(uint, message);

    const MainWindowTree tree;
    tree.registerControls();
    // The button is registered as a control but is no parent, so it was not subclassed and has no
    // parent record.
    win::HWND window = tree["按钮1"];
    if (released) {
        layout::ReleaseAnchoredLayout();
        QVERIFY(layout::AnchorList().empty());
        QVERIFY(layout::ParentList().empty());
        window = tree.window(); // still subclassed: the window outlives the lists
        QCOMPARE(win::GetWindowLongA(window, win::GWL_WNDPROC),
                 reinterpret_cast<win::LONG_PTR>(&layout::LayoutWindowProc));
    }
    fake::ClearJournal();

    // Called directly, since the button's current procedure is not the layout's. Without a parent
    // record there is no previous procedure to forward to, so the result is 0 and nothing is moved
    // or called.
    QCOMPARE(layout::LayoutWindowProc(window, message, win::SIZE_RESTORED, win::MakeSizeParam(657, 500)),
             win::LRESULT{0});
    QVERIFY(journal().isEmpty());
    // After a release this WM_SIZE still arrives at LayoutWindowProc through the subclassed main
    // window, which must cope with the empty lists.
    fake::ResizeByUser(tree.window(), 665, 554);
    if (released) {
        QVERIFY(journal().isEmpty());
        // Registering after release records nothing and subclasses nothing.
        layout::AnchorControl(tree["按钮2"], 0, 1, 1, 0);
        QVERIFY(layout::AnchorList().empty());
        QVERIFY(journal().isEmpty());
    } else {
        // The real parents still run their passes.
        QCOMPARE(journal().size(), 18);
    }
}

// No application object is created: the tests need neither an event loop nor real windows, only
// the fake.
QTEST_APPLESS_MAIN(AnchoredLayoutTest)
#include "tst_anchoredlayout.moc"
