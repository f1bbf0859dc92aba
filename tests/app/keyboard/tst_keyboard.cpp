// The two windows from the keyboard alone, with key events through the window system's path
// (QTest on the window handle): the focus at start, the Tab chain, buttons, Escape, the menu bar
// by F10 and Alt (a page seeing Alt come up), and the keys that switch the tab of 选择夹1 from
// anywhere, a browser view too.

#include "app/application.h"
#include "app/startwindow.h"
#include "browserviews.h"
#include "guitestmain.h"
#include "mainwindowfixture.h"
#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"
#include "ui/aboutwindowdefinition.h"
#include "ui/enginetabs.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include <functional>
#include <memory>

using namespace tarnivo;
using namespace tarnivo::testing;
using namespace Qt::StringLiterals;

namespace {

constexpr int kTabCount = 10;

QString menuTitle(QWidget *popup)
{
    auto *menu = qobject_cast<QMenu *>(popup);
    return menu ? menu->title() : QString();
}

// Real input through the X server, as a user's keyboard and mouse give it: QTest's events skip
// the window system, where Alt held for a drag or a click differs from Alt alone.
bool xdotool(const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(u"xdotool"_s);
    if (program.isEmpty())
        return false;
    return QProcess::execute(program, arguments) == 0;
}

} // namespace

class KeyboardTest final : public QObject, private testing::MainWindowFixture
{
    Q_OBJECT
public:
    explicit KeyboardTest(Application &application) : m_application(application) { }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(openMainWindow(m_application));
        // A bare X server has no window manager to activate the window, as a desktop would.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void init()
    {
        closePopups();
        if (!m_window->isActiveWindow()) {
            // What a window manager does once the About window has gone; one may want the
            // request from outside the program.
            m_window->activateWindow();
            if (!QTest::qWaitForWindowActive(m_window, 1000))
                xdotool({u"windowactivate"_s, u"--sync"_s, QString::number(m_window->winId())});
            QTRY_VERIFY(m_window->isActiveWindow());
        }
        m_window->services().setIntProperty("选择夹1", Property::CurrentTab, 0);
        m_queryBox->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), m_queryBox);
    }

    // Checked first of all: at start the query box holds the focus with its preset text all
    // selected, so what the user types first replaces it.
    void typingAtStartReplacesThePreset()
    {
        QCOMPARE(QApplication::focusWidget(), m_queryBox);
        const QString preset = m_queryBox->text();
        QVERIFY(!preset.isEmpty());
        QCOMPARE(m_queryBox->selectedText(), preset);
        QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, u"猫"_s, Qt::NoModifier);
        QCOMPARE(m_queryBox->text(), u"猫"_s);
        m_queryBox->setText(preset);
    }

    // Checked before any other case gives the focus away. The advert view gets its page once the
    // window has painted; the focus stays where it was put.
    void queryBoxHoldsTheFocusAtStart()
    {
        QCOMPARE(QApplication::focusWidget(), m_queryBox);
        auto *advert = browserView(m_window->control("广告"));
        QVERIFY(advert);
        QTRY_VERIFY(advert->page());
        QTest::qWait(200);
        QCOMPARE(QApplication::focusWidget(), m_queryBox);
        const QString before = m_queryBox->text();
        m_queryBox->end(false);
        QTest::keyClick(window(), Qt::Key_A);
        QTest::keyClick(window(), Qt::Key_B);
        QCOMPARE(m_queryBox->text(), before + u"ab"_s);
        m_queryBox->setText(before);
    }

    // Tab walks every control that takes the focus and comes back round; a browser view hands
    // the focus on once its page has none left to give (Chromium answers later, so each step
    // waits for the focus to move). Narrowed, the strip shows its scroll buttons: they take no
    // focus either.
    void tabChainPassesOverTheStrip_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("as defined") << 0;
        QTest::newRow("narrowed, the strip overflowing") << 260;
    }

    void tabChainPassesOverTheStrip()
    {
        QFETCH(int, width);
        const QSize defined = m_window->size();
        if (width)
            m_window->resize(width, defined.height());
        auto restore = qScopeGuard([&] { m_window->resize(defined); });
        QTabBar *strip = m_tabs->findChild<QTabBar *>();
        QVERIFY(strip);
        QTRY_COMPARE(strip->width() < strip->sizeHint().width(), width != 0);
        QList<QWidget *> visited;
        for (int press = 0; press < 12 && (visited.isEmpty() || visited.constLast() != m_queryBox); ++press) {
            QWidget *before = QApplication::focusWidget();
            QTest::keyClick(window(), Qt::Key_Tab);
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != before, 5000);
            visited << QApplication::focusWidget();
            QVERIFY(visited.constLast());
            QVERIFY2(visited.constLast() != m_tabs && !strip->isAncestorOf(visited.constLast())
                         && visited.constLast() != strip,
                     visited.constLast()->metaObject()->className());
        }
        QCOMPARE(visited.constLast(), m_queryBox);
        QVERIFY(visited.size() > 1);
        QCOMPARE(strip->focusPolicy(), Qt::NoFocus);
        for (QWidget *part : strip->findChildren<QWidget *>())
            QVERIFY2(!(part->focusPolicy() & Qt::TabFocus), part->metaObject()->className());
    }

    void enterInTheQueryBoxStartsNothing()
    {
        QTest::keyClick(window(), Qt::Key_Return);
        QTest::keyClick(window(), Qt::Key_Enter, Qt::KeypadModifier);
        QTest::qWait(100);
        QCOMPARE(QApplication::focusWidget(), m_queryBox);
        for (BrowserView *view : browserViews(m_window))
            QVERIFY2(view->url().isEmpty(), qPrintable(view->objectName()));
    }

    void tabKeysSwitchTheTab_data()
    {
        QTest::addColumn<int>("fromView"); // 0 the query box, 1 the advert view, 2 the tab's own view
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expected");
        const int ctrl = int(Qt::ControlModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        for (int fromView : {0, 1, 2}) {
            const char *where = fromView == 0 ? "query box" : fromView == 1 ? "advert view" : "page view";
            QTest::addRow("%s ctrl+tab 0", where) << fromView << int(Qt::Key_Tab) << ctrl << 0 << 1;
            QTest::addRow("%s ctrl+tab 8", where) << fromView << int(Qt::Key_Tab) << ctrl << 8 << 9;
            QTest::addRow("%s ctrl+tab wraps", where) << fromView << int(Qt::Key_Tab) << ctrl << 9 << 0;
            QTest::addRow("%s ctrl+shift+tab wraps", where) << fromView << int(Qt::Key_Tab) << ctrlShift << 0 << 9;
            QTest::addRow("%s ctrl+shift+backtab", where) << fromView << int(Qt::Key_Backtab) << ctrlShift << 9 << 8;
            QTest::addRow("%s ctrl+pagedown", where) << fromView << int(Qt::Key_PageDown) << ctrl << 3 << 4;
            QTest::addRow("%s ctrl+pagedown wraps", where) << fromView << int(Qt::Key_PageDown) << ctrl << 9 << 0;
            QTest::addRow("%s ctrl+pageup wraps", where) << fromView << int(Qt::Key_PageUp) << ctrl << 0 << 9;
            QTest::addRow("%s plain pagedown", where) << fromView << int(Qt::Key_PageDown) << 0 << 3 << 3;
        }
    }

    void tabKeysSwitchTheTab()
    {
        QFETCH(int, fromView);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, start);
        QFETCH(int, expected);
        auto &services = m_window->services();
        services.setIntProperty("选择夹1", Property::CurrentTab, start);
        if (fromView) {
            // The advert view stays on screen whatever the tab; the page view is the one of the
            // tab showing. With a page holding an edit field that has the focus, keys go to
            // Chromium.
            auto *view = browserView(m_window->control(fromView == 1 ? "广告" : ui::kTabViews[start]));
            QVERIFY(view);
            if (view->url().scheme() != u"data"_s) {
                QSignalSpy loaded(view, &QWebEngineView::loadFinished);
                view->prepare();
                view->setUrl(QUrl(u"data:text/html,<input id=f autofocus>"_s));
                QVERIFY(loaded.wait(20000));
            }
            view->setFocus();
            QTRY_VERIFY(view->focusProxy() && QApplication::focusWidget() == view->focusProxy());
        }
        QWidget *focusBefore = QApplication::focusWidget();
        QList<QUrl> before;
        for (BrowserView *view : browserViews(m_window))
            before << view->url();
        QTest::keyClick(window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(services.intProperty("选择夹1", Property::CurrentTab), expected);
        QCOMPARE(m_tabs->findChild<QTabBar *>()->currentIndex(), expected);
        // The focus stays where it was, but for a page view that went: then it goes to the view
        // of the tab now showing.
        if (fromView == 2 && expected != start) {
            auto *shown = browserView(m_window->control(ui::kTabViews[expected]));
            QTRY_VERIFY(shown->focusProxy() && QApplication::focusWidget() == shown->focusProxy());
        } else {
            QCOMPARE(QApplication::focusWidget(), focusBefore);
        }
        // Loading nothing, as a click on a tab does.
        QTest::qWait(50);
        QList<QUrl> after;
        for (BrowserView *view : browserViews(m_window))
            after << view->url();
        QCOMPARE(after, before);
    }

    // F10 or Alt alone makes the first menu's title current and opens nothing; Enter, Down or Up
    // opens the current menu with its first item highlighted, the arrows move on, Enter runs the
    // item. "F10, Enter" runs no command.
    void menuBarByKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("openMenu"); // the menu dropped open, if any
        QTest::addColumn<QString>("current");  // the menu bar's current title, if any
        QTest::addColumn<int>("tab");          // 选择夹1 starts on 5
        const int alt = -1;                    // Alt pressed and released alone
        QTest::newRow("F10") << QList<int>{Qt::Key_F10} << QString() << u"文件"_s << 5;
        QTest::newRow("alt alone") << QList<int>{alt} << QString() << u"文件"_s << 5;
        QTest::newRow("F10 enter") << QList<int>{Qt::Key_F10, Qt::Key_Return} << u"文件"_s << u"文件"_s << 5;
        QTest::newRow("F10 down") << QList<int>{Qt::Key_F10, Qt::Key_Down} << u"文件"_s << u"文件"_s << 5;
        QTest::newRow("F10 right") << QList<int>{Qt::Key_F10, Qt::Key_Right} << QString() << u"页面"_s << 5;
        QTest::newRow("F10 left wraps") << QList<int>{Qt::Key_F10, Qt::Key_Left} << QString() << u"帮助"_s << 5;
        QTest::newRow("F10 escape") << QList<int>{Qt::Key_F10, Qt::Key_Escape} << QString() << QString() << 5;
        QTest::newRow("F10 F10") << QList<int>{Qt::Key_F10, Qt::Key_F10} << QString() << QString() << 5;
        QTest::newRow("alt alt") << QList<int>{alt, alt} << QString() << QString() << 5;
        QTest::newRow("F10 enter escape escape")
            << QList<int>{Qt::Key_F10, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Escape} << QString() << QString() << 5;
        // 页面 opens on its first item (百度); down to its second (Google), Enter runs it.
        QTest::newRow("F10 right down down enter")
            << QList<int>{Qt::Key_F10, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << QString()
            << QString() << 1;
        QTest::newRow("alt right enter enter")
            << QList<int>{alt, Qt::Key_Right, Qt::Key_Return, Qt::Key_Return} << QString() << QString() << 0;
        QTest::newRow("F10 right down up enter")
            << QList<int>{Qt::Key_F10, Qt::Key_Right, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return} << QString()
            << QString() << 8;
    }

    void menuBarByKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, openMenu);
        QFETCH(QString, current);
        QFETCH(int, tab);
        m_window->services().setIntProperty("选择夹1", Property::CurrentTab, 5);
        for (int key : keys) {
            QWidget *popup = QApplication::activePopupWidget();
            QWindow *target = popup ? popup->windowHandle() : window();
            if (key == -1) {
                QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
                QTest::keyRelease(target, Qt::Key_Alt);
            } else {
                QTest::keyClick(target, Qt::Key(key));
            }
            QTest::qWait(20);
        }
        if (openMenu.isEmpty()) {
            QTRY_VERIFY(!QApplication::activePopupWidget());
        } else {
            QTRY_VERIFY(QApplication::activePopupWidget());
            QCOMPARE(menuTitle(QApplication::activePopupWidget()), openMenu);
        }
        QMenuBar *bar = m_window->menuBar();
        QCOMPARE(bar->activeAction() ? bar->activeAction()->text() : QString(), current);
        // The bar holds the focus while a title is current, and gives it back when left.
        if (current.isEmpty())
            QTRY_COMPARE(QApplication::focusWidget(), m_queryBox);
        else if (openMenu.isEmpty())
            QCOMPARE(QApplication::focusWidget(), bar);
        QCOMPARE(m_window->services().intProperty("选择夹1", Property::CurrentTab), tab);
        closePopups();
        if (bar->hasFocus())
            QTest::keyClick(window(), Qt::Key_Escape);
    }

    // The current title is drawn as current, not only held in the bar's state.
    void currentTitleIsSeen()
    {
        QMenuBar *bar = m_window->menuBar();
        QAction *first = bar->actions().constFirst();
        const QRect place = bar->actionGeometry(first);
        const QImage before = bar->grab(place).toImage();
        QTest::keyClick(window(), Qt::Key_F10);
        QTRY_COMPARE(bar->activeAction(), first);
        QTRY_VERIFY(bar->grab(place).toImage() != before);
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!bar->activeAction());
        QTRY_COMPARE(bar->grab(place).toImage(), before);
    }

    // Alt held for something else opens nothing when it is let go: real X input, since the
    // fault lies in what the window system delivers between the press and the release.
    void altHeldForSomethingElseOpensNoMenu_data()
    {
        QTest::addColumn<QString>("between"); // what happens while Alt is held
        QTest::addColumn<bool>("menu");
        QTest::newRow("nothing") << QString() << true;
        QTest::newRow("a click in a page") << u"click"_s << false;
        QTest::newRow("a wheel turn in a page") << u"wheel"_s << false;
        QTest::newRow("another key") << u"key"_s << false;
        QTest::newRow("the window losing the focus") << u"focus"_s << false;
        // Under a window manager Alt and a drag move the window: the manager takes the pointer
        // and the keyboard meanwhile.
        QTest::newRow("a drag") << u"drag"_s << false;
    }

    void altHeldForSomethingElseOpensNoMenu()
    {
        QFETCH(QString, between);
        QFETCH(bool, menu);
        QWidget *view = m_window->control(ui::kTabViews[0]);
        QVERIFY(browserView(view));
        const QPoint middle = view->mapToGlobal(view->rect().center());
        QVERIFY(xdotool({u"mousemove"_s, QString::number(middle.x()), QString::number(middle.y())}));
        QWidget other;
        QVERIFY(xdotool({u"keydown"_s, u"Alt_L"_s}));
        if (between == u"click"_s) {
            QVERIFY(xdotool({u"click"_s, u"1"_s}));
        } else if (between == u"drag"_s) {
            QVERIFY(xdotool({u"mousedown"_s, u"1"_s}));
            QVERIFY(xdotool({u"mousemove_relative"_s, u"--"_s, u"40"_s, u"30"_s}));
            QVERIFY(xdotool({u"mousemove_relative"_s, u"--"_s, u"40"_s, u"30"_s}));
            QVERIFY(xdotool({u"mouseup"_s, u"1"_s}));
        } else if (between == u"wheel"_s) {
            QVERIFY(xdotool({u"click"_s, u"5"_s}));
        } else if (between == u"key"_s) {
            QVERIFY(xdotool({u"key"_s, u"Shift_L"_s}));
        } else if (between == u"focus"_s) {
            // What a window manager does while it moves the window: it takes the keyboard, and
            // gives it back.
            other.setGeometry(900, 700, 100, 100);
            other.show();
            QVERIFY(QTest::qWaitForWindowExposed(&other));
            QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(other.winId())}));
            QTRY_VERIFY(other.isActiveWindow());
            QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(m_window->winId())}));
            QTRY_VERIFY(m_window->isActiveWindow());
        }
        QTest::qWait(100);
        QVERIFY(xdotool({u"keyup"_s, u"Alt_L"_s}));
        QMenuBar *bar = m_window->menuBar();
        if (menu) {
            QTRY_VERIFY(bar->activeAction());
            QCOMPARE(bar->activeAction()->text(), u"文件"_s);
            QTest::keyClick(window(), Qt::Key_Escape);
        } else {
            QTest::qWait(300);
            QVERIFY(!QApplication::activePopupWidget());
            QCOMPARE(bar->activeAction(), nullptr);
        }
        QTRY_VERIFY(!bar->activeAction());
    }

    void altWithAnotherKeyOpensNoMenu()
    {
        QTest::keyPress(window(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyClick(window(), Qt::Key_X, Qt::AltModifier);
        QTest::keyRelease(window(), Qt::Key_Alt);
        QTest::qWait(50);
        QVERIFY(!QApplication::activePopupWidget());
    }

    // A lone Alt pressed in a page makes the first menu current, and the page sees the key come up
    // as it saw it go down: otherwise it would read the user's later clicks as Alt and a click.
    void pageSeesALoneAltComeUp()
    {
        auto *view = browserView(m_window->control(ui::kTabViews[0]));
        QVERIFY(view);
        const QByteArray page = "<script>var keys = [];"
                                "for (const type of ['keydown', 'keyup'])"
                                "  addEventListener(type, event => keys.push(type + ' ' + event.key), true);"
                                "</script>";
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        view->prepare();
        view->setUrl(QUrl(QString::fromLatin1("data:text/html," + page.toPercentEncoding())));
        QVERIFY(loaded.wait(20000));
        QVERIFY(loaded.first().first().toBool());
        view->setFocus();
        QTRY_VERIFY(view->focusProxy() && QApplication::focusWidget() == view->focusProxy());

        // Through the X server, as a keyboard gives it: Qt's own key events would tell the page of
        // Alt going down twice.
        QVERIFY(xdotool({u"keydown"_s, u"Alt_L"_s}));
        QVERIFY(xdotool({u"keyup"_s, u"Alt_L"_s}));
        QMenuBar *bar = m_window->menuBar();
        QTRY_VERIFY(bar->activeAction());
        QCOMPARE(bar->activeAction()->text(), u"文件"_s);
        // Outlives the test function: an answer may still be on its way when it ends.
        const auto keys = std::make_shared<QString>();
        QTRY_COMPARE(
            (view->page()->runJavaScript(u"keys.join()"_s, [keys](const QVariant &seen) { *keys = seen.toString(); }),
             *keys),
            u"keydown Alt,keyup Alt"_s);
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!bar->activeAction());
    }

    void aboutByKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        QTest::newRow("return") << int(Qt::Key_Return) << true;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << true;
        QTest::newRow("space") << int(Qt::Key_Space) << true;
        QTest::newRow("escape") << int(Qt::Key_Escape) << true;
        QTest::newRow("a letter") << int(Qt::Key_A) << false;
    }

    void aboutByKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, closes);
        bool stillOpen = false;
        QVERIFY(whileAboutIsOpen([&](FormWindow &about) {
            about.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&about));
            // The first control of its definition that takes the focus: 按钮1 "返回".
            QTRY_COMPARE(QApplication::focusWidget(), about.control("按钮1"));
            QPointer<FormWindow> guard(&about);
            QTest::keyClick(about.windowHandle(), Qt::Key(key));
            QTest::qWait(100);
            stillOpen = guard && guard->isVisible();
        }));
        QCOMPARE(stillOpen, !closes);
    }

private:
    QWindow *window() const { return m_window->QWidget::windowHandle(); }

    static void closePopups()
    {
        for (int tries = 0; tries < 5 && QApplication::activePopupWidget(); ++tries) {
            QApplication::activePopupWidget()->close();
            QCoreApplication::processEvents();
        }
    }

    Application &m_application;
};

TARNIVO_GUI_TEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
