// The window builder on a small definition of its own: start states that a tab switch must keep,
// and the edges of shapes.

#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"

#include <QFrame>
#include <QTest>

#include <array>

using namespace tarnivo;
using namespace std::string_view_literals;

namespace {

// Pages are counted from 0, in the definitions below as in setCurrentIndex().
constexpr std::array kPages{"一"sv, "二"sv};

// The three labels stand before the tab control that they name as parent, so the builder cannot
// count on a parent being defined ahead of its children. 标签1 and 标签3 share a position but sit on
// different pages; only 标签1 is defined hidden.
constexpr std::array kControls{
    ControlDefinition{.name = "标签1",
                      .kind = ControlKind::Label,
                      .parent = "选择夹1",
                      .page = 1,
                      .left = 2,
                      .top = 24,
                      .width = 50,
                      .height = 20,
                      .visible = false},
    ControlDefinition{.name = "标签2",
                      .kind = ControlKind::Label,
                      .parent = "选择夹1",
                      .page = 1,
                      .left = 2,
                      .top = 50,
                      .width = 50,
                      .height = 20},
    ControlDefinition{.name = "标签3",
                      .kind = ControlKind::Label,
                      .parent = "选择夹1",
                      .page = 0,
                      .left = 2,
                      .top = 24,
                      .width = 50,
                      .height = 20},
    ControlDefinition{.name = "选择夹1",
                      .kind = ControlKind::TabControl,
                      .left = 0,
                      .top = 0,
                      .width = 200,
                      .height = 120,
                      .tabs = kPages},
    ControlDefinition{.name = "外形框1", .kind = ControlKind::Shape, .left = 0, .top = 130, .width = 50, .height = 20},
    ControlDefinition{.name = "外形框2",
                      .kind = ControlKind::Shape,
                      .left = 60,
                      .top = 130,
                      .width = 50,
                      .height = 20,
                      .frame = Frame::Sunken},
    ControlDefinition{.name = "外形框3",
                      .kind = ControlKind::Shape,
                      .left = 120,
                      .top = 130,
                      .width = 50,
                      .height = 2,
                      .frame = Frame::Rule},
};

constexpr WindowDefinition kWindow{
    .title = "builder", .left = 10, .top = 10, .clientWidth = 220, .clientHeight = 160, .controls = kControls};

} // namespace

// Each test builds its own FormWindow from kWindow, so changes made through one window's services
// do not reach the next. Only the tab test shows its window; the others read what the constructor
// set up.
class FormWindowTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tabSwitchKeepsStartStates();
    void shapeEdges_data();
    void shapeEdges();
    void bindingsNamingNoUnit_data();
    void bindingsNamingNoUnit();
};

// Tells two things apart throughout: QWidget::isVisible(), which also needs the page and the
// window to be showing, and the Visible property, which gives the control's own state whatever
// page is current.
void FormWindowTest::tabSwitchKeepsStartStates()
{
    FormWindow window(kWindow, {}, {});
    window.show();
    // isVisible() is false for any child of a window not yet shown, so the checks below mean
    // something only from here on.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *tabs = qobject_cast<TabControl *>(window.control("选择夹1"));
    QVERIFY(tabs);
    QWidget *hiddenAtStart = window.control("标签1");
    QWidget *shownAtStart = window.control("标签2");

    // Both are off screen, for different reasons: 标签1 is defined hidden, and both belong to page 1
    // while page 0 is current.
    QVERIFY(!hiddenAtStart->isVisible());
    QVERIFY(!shownAtStart->isVisible());
    QVERIFY(window.control("标签3")->isVisible());

    tabs->setCurrentIndex(1);
    QVERIFY(shownAtStart->isVisible());
    QVERIFY2(!hiddenAtStart->isVisible(), "a control defined hidden came up with its page");
    QCOMPARE(window.services().intProperty("标签1", Property::Visible), 0);
    // 标签3 is on page 0, which has just been left, yet its property still reads 1.
    QCOMPARE(window.services().intProperty("标签3", Property::Visible), 1);

    // Shown by a handler while its page is not current: it comes up with its page, and only then.
    tabs->setCurrentIndex(0);
    window.services().setIntProperty("标签1", Property::Visible, 1);
    QVERIFY(!hiddenAtStart->isVisible());
    // The property takes the new value at once, although the page keeps the label off screen until
    // the switch below.
    QCOMPARE(window.services().intProperty("标签1", Property::Visible), 1);
    tabs->setCurrentIndex(1);
    QVERIFY(hiddenAtStart->isVisible());

    // Hidden by a handler: it stays hidden across switches.
    window.services().setIntProperty("标签2", Property::Visible, 0);
    tabs->setCurrentIndex(0);
    // Leaving and coming back is the point: the return to page 1 is what could bring a hidden
    // label up again.
    tabs->setCurrentIndex(1);
    QVERIFY(!shownAtStart->isVisible());
    QVERIFY(hiddenAtStart->isVisible());
}

void FormWindowTest::shapeEdges_data()
{
    // frameStyle() holds shape and shadow in one integer and the whole of it is compared, so the
    // NoFrame row, whose value is 0, also demands that no shadow bit is set.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("style");
    QTest::newRow("no frame") << QStringLiteral("外形框1") << int(QFrame::NoFrame);
    QTest::newRow("sunken") << QStringLiteral("外形框2") << (QFrame::Panel | QFrame::Sunken);
    QTest::newRow("rule") << QStringLiteral("外形框3") << (QFrame::HLine | QFrame::Sunken);
}

void FormWindowTest::shapeEdges()
{
    QFETCH(QString, name);
    QFETCH(int, style);
    FormWindow window(kWindow, {}, {});
    // The style is set when the window is built, so it can be read without showing the window.
    auto *frame = qobject_cast<QFrame *>(window.control(name.toStdString()));
    QVERIFY(frame);
    QCOMPARE(frame->frameStyle(), style);
}

// Does nothing: the test asks whether a binding finds its unit and never fires the event.
void noHandler(RuntimeServices &) { }

void FormWindowTest::bindingsNamingNoUnit_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("event");
    QTest::addColumn<bool>("bound");
    QTest::newRow("no such button") << QStringLiteral("按钮9") << int(Event::Click) << false;
    // This name does exist, but as a label: a click binding has to match the kind of the control
    // as well as its name.
    QTest::newRow("a label is no button") << QStringLiteral("标签2") << int(Event::Click) << false;
    QTest::newRow("no such timer") << QStringLiteral("时钟9") << int(Event::Tick) << false;
    QTest::newRow("no such menu item") << QStringLiteral("菜单/不存在") << int(Event::Select) << false;
    // The window's own events carry an empty unit name, which must not be listed as a miss.
    QTest::newRow("the window's creation") << QString() << int(Event::Create) << true;
}

// In a release build the window still comes up; the bindings that missed are listed. (A debug
// build stops at them, which is why this runs in release only.)
void FormWindowTest::bindingsNamingNoUnit()
{
#ifndef QT_NO_DEBUG
    QSKIP("a debug build stops at a binding that names no unit");
#endif
    QFETCH(QString, unit);
    QFETCH(int, event);
    QFETCH(bool, bound);
    // Declared before the bindings and the window, so it outlives both even where a binding only
    // refers to the text.
    const std::string name = unit.toStdString();
    const std::array bindings{EventBinding{name, Event(event), noHandler}};
    FormWindow window(kWindow, bindings, {});
    // A miss is listed once, under the unit's name: 按钮9 gives a list holding just 按钮9, a binding
    // that was found gives an empty one.
    const std::vector<std::string> expected = bound ? std::vector<std::string>() : std::vector<std::string>{name};
    QCOMPARE(window.unboundEvents(), expected);
}

// The windows are real widgets, so the test needs a full QApplication.
QTEST_MAIN(FormWindowTest)
#include "tst_formwindow.moc"
