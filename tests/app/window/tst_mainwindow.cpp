// The main window right after start-up, checked against its own definition.

#include "guitestmain.h"

#include "definitionrows.h"
#include "mainwindowfixture.h"

#include "app/helptext.h"
#include "app/mainwindowhandlers.h"
#include "app/startwindow.h"
#include "browserviews.h"
#include "platform/controls/hyperlinkbox.h"
#include "platform/controls/statusbar.h"
#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"
#include "ui/mainwindowdefinition.h"

#include "runtime/text.h"
#include <QAccessible>
#include <QAction>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

using namespace tarnivo;
using namespace tarnivo::testing;
using tarnivo::qs;

namespace {

// Callers use the result unchecked, so a name passed here has to be in the main window's
// definition.
const ControlDefinition *row(std::string_view name)
{
    return testing::definitionRow(testing::definedMainWindow().definition.window(), name);
}

// Gives an empty string when the object has no accessible interface, so a comparison with real
// text fails with a message and does not crash.
QString accessibleName(QObject *object)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

} // namespace

// All tests share the one window opened in initTestCase() and only read it, since several of them
// check the state it has right after start-up. A test that switched tabs, typed or started a timer
// would spoil that for those after it.
class MainWindowTest final : public QObject, private testing::MainWindowFixture
{
    Q_OBJECT
public:
    explicit MainWindowTest(Application &application) : m_application(application) { }

private Q_SLOTS:
    // When this fails, QTest skips the test functions, so they can use m_window without checking
    // it.
    void initTestCase() { QVERIFY(openMainWindow(m_application)); }

    // One row per control, timers included, so that a failure names the control it belongs to.
    void controlStandsAsDefined_data()
    {
        QTest::addColumn<QString>("name");
        for (const ControlDefinition &control : testing::definedMainWindow().definition.window().controls)
            QTest::newRow(control.name.data()) << qs(control.name);
    }

    void controlStandsAsDefined()
    {
        QFETCH(QString, name);
        const std::string utf8 = name.toStdString();
        const ControlDefinition &definition = *row(utf8);

        // A timer has no place, parent or text to compare. It only has to exist and be idle at
        // start-up, and the row ends before the widget checks.
        if (definition.kind == ControlKind::Timer) {
            QTimer *timer = m_window->timer(utf8);
            QVERIFY(timer);
            QVERIFY(!timer->isActive());
            return;
        }

        // Place, parent and start states; tab 0 is current, and the status bar docked at the
        // bottom of the 557 x 450 client area.
        testing::verifyStandsAsDefined(*m_window, definition, 0);
        // The helper's failed check returns from the helper alone; stopping here keeps the casts
        // below from working on a wrong or absent widget.
        if (QTest::currentTestFailed())
            return;
        QWidget *widget = m_window->control(utf8);

        const QString text = qs(definition.text);
        switch (definition.kind) {
        case ControlKind::Label:
            // The caption of 标签6 is the help text and not the one in the definition; startScreen()
            // compares it with helpText().
            if (definition.name != "标签6")
                QCOMPARE(qobject_cast<QLabel *>(widget)->text(), text);
            break;
        case ControlKind::Button: QCOMPARE(qobject_cast<QPushButton *>(widget)->text(), text); break;
        case ControlKind::EditBox: QCOMPARE(qobject_cast<QLineEdit *>(widget)->text(), text); break;
        case ControlKind::HyperlinkBox:
            // This link has a caption of its own, so the text shown and the address it leads to
            // are compared separately.
            QCOMPARE(qobject_cast<HyperlinkBox *>(widget)->shownText(), text);
            QCOMPARE(qobject_cast<HyperlinkBox *>(widget)->target(), qs(definition.target));
            break;
        case ControlKind::TabControl: {
            auto *tabs = qobject_cast<TabControl *>(widget);
            // QCOMPARE leaves the function on a mismatch, so the loop below cannot index past the
            // end of definition.tabs.
            QCOMPARE(tabs->count(), int(definition.tabs.size()));
            for (int index = 0; index < tabs->count(); ++index)
                QCOMPARE(tabs->tabBar()->tabText(index), qs(definition.tabs[index]));
            break;
        }
        case ControlKind::StatusBar: {
            auto *bar = qobject_cast<StatusBar *>(widget);
            // As with the tabs, equal counts come first so that each part has an entry in the
            // definition.
            QCOMPARE(bar->partCount(), int(definition.parts.size()));
            for (int part = 0; part < bar->partCount(); ++part)
                QCOMPARE(bar->partText(part), qs(definition.parts[part].text));
            break;
        }
        // Other kinds have no content to compare here; for them the place and state checks above
        // and the accessible name below are enough.
        default: break;
        }

        // Text a sighted user sees is there for assistive technology too.
        if (!text.isEmpty() && definition.kind != ControlKind::EditBox)
            QCOMPARE(accessibleName(widget), text);
        // A browser view is announced by its control name, whether or not its definition has a
        // text.
        if (definition.kind == ControlKind::BrowserView)
            QCOMPARE(accessibleName(widget), name);
    }

    void stackingOrderAsDefined()
    {
        // Listed first is drawn on top: among siblings it comes later in Qt's child order.
        const auto controls = testing::definedMainWindow().definition.window().controls;
        for (std::size_t upper = 0; upper < controls.size(); ++upper) {
            // Starting at upper + 1 takes each pair once, always with the control listed first as
            // the one expected on top.
            for (std::size_t lower = upper + 1; lower < controls.size(); ++lower) {
                QWidget *top = m_window->control(controls[upper].name);
                QWidget *bottom = m_window->control(controls[lower].name);
                // The definition also lists controls without a widget, such as timers, and
                // controls on different parents; neither have a stacking order to compare.
                if (!top || !bottom || top->parentWidget() != bottom->parentWidget())
                    continue;
                const QObjectList siblings = top->parentWidget()->children();
                QVERIFY2(siblings.indexOf(top) > siblings.indexOf(bottom),
                         qPrintable(qs(controls[upper].name) + " under " + qs(controls[lower].name)));
            }
        }
    }

    void startScreen()
    {
        QWidget *client = m_window->clientArea();
        QCOMPARE(client->size(), QSize(557, 450));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Tarnivo—图片搜索"));
        QVERIFY(!m_window->windowIcon().isNull());

        // The banner covers the advert view's visible band; the help panel covers the pages.
        QWidget *banner = m_window->control("图片框1");
        QWidget *help = m_window->control("外形框2");
        // Points near the left edge, the middle and the right edge; 556 is the last column of a
        // client area 557 wide.
        for (const QPoint point : {QPoint(2, 9), QPoint(300, 50), QPoint(556, 81)})
            QCOMPARE(client->childAt(point), banner);
        for (const QPoint point : {QPoint(6, 155), QPoint(300, 300), QPoint(550, 429)}) {
            QWidget *hit = client->childAt(point);
            // The panel holds controls of its own, so a point may hit one of them instead. Only
            // direct children of the panel are accepted.
            QVERIFY(hit == help || hit->parentWidget() == help);
        }
        // The query box's right end is under the link.
        QCOMPARE(client->childAt(QPoint(350, 110)), m_window->control("超级链接框1"));

        QCOMPARE(m_window->services().intProperty("选择夹1", Property::CurrentTab), 0);
        QVERIFY(!m_window->control("按钮2")->isEnabled());
        QVERIFY(m_window->control("按钮1")->isEnabled());

        // The help text starts on the fourth line, after three line breaks, and fits the label.
        auto *label = qobject_cast<QLabel *>(m_window->control("标签6"));
        const Text caption = m_window->services().textProperty("标签6", Property::Caption);
        QCOMPARE(caption, helpText());
        // Text that begins with three line breaks splits into three empty strings first, so the
        // first words are in lines[3].
        const QStringList lines = fromText(caption).split(QStringLiteral("\r\n"));
        // Must come before lines[3] is read, which would be out of range in a shorter list.
        QVERIFY(lines.size() >= 4);
        QCOMPARE(lines.mid(0, 3), QStringList({QString(), QString(), QString()}));
        QVERIFY(lines[3].startsWith(QStringLiteral("    在互联网中要找到自己需要的内容")));
        QVERIFY(lines.last().endsWith(QStringLiteral("请去http://www.lumeca.com下载《Tarnivo》。")));
        // The label wraps its text, so the height it needs at its present width decides whether
        // the last lines are cut off.
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                 qPrintable(QString::number(label->heightForWidth(label->width()))));
        // The caption separates lines with CR LF, while assistive technology is given a plain line
        // feed; the text is otherwise the same.
        QCOMPARE(accessibleName(label), lines.join(QLatin1Char('\n')));

        // The status bar along the bottom edge, full width, 20 pixels high.
        QWidget *bar = m_window->control("状态条1");
        // The bar's top is the client height less its own: 450 - 20 = 430.
        QCOMPARE(bar->geometry(), QRect(0, 430, 557, 20));
        QCOMPARE(qobject_cast<StatusBar *>(bar)->part(0)->width(), 130);
        // The second part takes what the first leaves, 557 - 130 = 427 pixels, so the two fill the
        // bar exactly.
        QCOMPARE(qobject_cast<StatusBar *>(bar)->part(1)->width(), 557 - 130);
    }

    void viewsUseOnlyTheProgramsProfile()
    {
        // Once the window has painted, every view sets up a page of the program's own profile,
        // which keeps nothing; Qt's own view would make pages of the default, on-the-record one.
        for (std::string_view name : row("选择夹1")->tabs) {
            // A tab's caption is also the control name of the view on it, so the captions serve to
            // look the views up.
            auto *view = browserView(m_window->control(name));
            QVERIFY(view);
            // Pages are set up only after painting, so this waits up to 30 seconds, running the
            // event loop meanwhile. The tab's name is the message on failure.
            QTRY_VERIFY2_WITH_TIMEOUT(hasPage(view), name.data(), 30000);
            const QList<QWebEnginePage *> pages = view->findChildren<QWebEnginePage *>();
            // findChildren() searches the whole tree below the view, so a second page left beside
            // the one in use would be counted too.
            QCOMPARE(pages.size(), qsizetype(1));
            QCOMPARE(pages.first(), view->page());
            QCOMPARE(pages.first()->profile(), m_application.profile());
            QVERIFY(pages.first()->profile()->isOffTheRecord());
        }
    }

    void menuTree()
    {
        const QList<QAction *> menus = m_window->menuBar()->actions();
        const auto definitions = testing::definedMainWindow().definition.window().menus;
        // Equal counts are required here and again for each menu's items, so the indexes below
        // stay within the definition.
        QCOMPARE(menus.size(), qsizetype(definitions.size()));
        for (qsizetype index = 0; index < menus.size(); ++index) {
            QCOMPARE(menus[index]->text(), qs(definitions[index].caption));
            const QList<QAction *> items = menus[index]->menu()->actions();
            QCOMPARE(items.size(), qsizetype(definitions[index].items.size()));
            for (qsizetype item = 0; item < items.size(); ++item) {
                // Separators are entries of the item list like any other, marked by the value
                // kSeparator, so positions in the menu and in the definition match one to one.
                const bool separator = definitions[index].items[item] == kSeparator;
                QCOMPARE(items[item]->isSeparator(), separator);
                if (!separator) {
                    QCOMPARE(items[item]->text(), qs(definitions[index].items[item]));
                    QVERIFY(items[item]->isEnabled());
                    QVERIFY(!items[item]->isCheckable());
                    QVERIFY(items[item]->shortcut().isEmpty());
                }
            }
        }
    }

    // Every binding of the main window reaches its unit, and every menu item but the separators
    // has a binding: a renamed tab or item fails here, not silently in a user's hands.
    void everyBindingReachesItsUnit()
    {
        // Comparing with an empty list makes a failure print the events that found no unit, not
        // just that there were some.
        QCOMPARE(m_window->unboundEvents(), std::vector<std::string>());
        // Takes the units of the Select bindings in the order of the binding table. They are
        // compared below with paths built as caption, slash, item, so the bindings must also stand
        // in menu order, and an extra or repeated one fails as well.
        QStringList bound;
        for (const EventBinding &binding : testing::definedMainWindow().bindings.bindings())
            if (binding.event == Event::Select)
                bound << qs(binding.unit);
        QStringList items;
        for (const MenuDefinition &menu : testing::definedMainWindow().definition.window().menus)
            for (std::string_view item : menu.items)
                if (item != kSeparator)
                    items << qs(menu.caption) + u'/' + qs(item);
        QCOMPARE(bound, items);
    }

    void tabsMenusAndStatusPartsAreAccessible()
    {
        auto childNames = [](QObject *object) {
            QStringList names;
            // May be null; the loop tests it on every turn, so such an object gives an empty list
            // and the contains() checks fail.
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
            for (int index = 0; accessible && index < accessible->childCount(); ++index)
                names << accessible->child(index)->text(QAccessible::Name);
            return names;
        };
        auto *tabs = qobject_cast<TabControl *>(m_window->control("选择夹1"));
        QStringList captions;
        for (std::string_view caption : row("选择夹1")->tabs)
            captions << qs(caption);
        // Asks for each caption and not for an equal list, because a tab bar can expose children
        // besides its tabs, such as its scroll buttons.
        for (const QString &caption : captions)
            QVERIFY2(childNames(tabs->tabBar()).contains(caption), qPrintable(caption));

        const QStringList menus = childNames(m_window->menuBar());
        for (const MenuDefinition &menu : testing::definedMainWindow().definition.window().menus) {
            QVERIFY2(menus.contains(qs(menu.caption)), qPrintable(qs(menu.caption)));
            // Found by caption and not by position, so this check does not depend on the menu
            // order that menuTree() verifies.
            QMenu *popup = nullptr;
            for (QAction *action : m_window->menuBar()->actions())
                if (action->text() == qs(menu.caption))
                    popup = action->menu();
            QVERIFY(popup);
            const QStringList items = childNames(popup);
            for (std::string_view item : menu.items)
                if (item != kSeparator)
                    QVERIFY2(items.contains(qs(item)), qPrintable(qs(item)));
        }

        auto *bar = qobject_cast<StatusBar *>(m_window->control("状态条1"));
        // Each part is a widget of its own, and its accessible name must follow the text shown in
        // it, even when that is empty.
        for (int part = 0; part < bar->partCount(); ++part)
            QCOMPARE(accessibleName(bar->part(part)), bar->partText(part));
    }

    void chineseTextHasGlyphs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        for (const ControlDefinition &control : testing::definedMainWindow().definition.window().controls)
            if (!control.text.empty())
                QTest::newRow(control.name.data()) << qs(control.name) << qs(control.text);
        // Added by hand because the help text comes from helpText() and not from the definition's
        // rows.
        QTest::newRow("标签6") << QStringLiteral("标签6") << fromText(helpText());
    }

    void chineseTextHasGlyphs()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QWidget *widget = m_window->control(name.toStdString());
        // QFontInfo names the face actually matched, so this fails when the interface font falls
        // back to one without Chinese coverage.
        QVERIFY(QFontInfo(widget->font()).family().contains(QLatin1String("CJK")));
        const QFontMetrics metrics(widget->font());
        for (const QChar character : text) {
            // Spaces and line breaks need no glyph. The help text holds both, and they would
            // otherwise fail the lookup.
            if (!character.isSpace())
                QVERIFY2(metrics.inFont(character), qPrintable(QString(character)));
        }
    }

    void songFaceIsMapped()
    {
        // Asks for the face by name on a font made here, so the mapping is tested apart from any
        // control that uses it.
        QFont song(QStringLiteral("宋体"));
        song.setPixelSize(12);
        QVERIFY2(QFontInfo(song).family().contains(QLatin1String("UMing")), qPrintable(QFontInfo(song).family()));
    }

private:
    // Not owned; the application has to outlive this object, which also reads its web profile to
    // compare with that of the pages.
    Application &m_application;
};

// Stands in place of a written-out main(); the class it is given must be constructible from an
// Application reference.
TARNIVO_GUI_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
