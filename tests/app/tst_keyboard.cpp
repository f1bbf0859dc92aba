// The two windows from the keyboard alone, with key events through the window system's path
// (QTest on the window handle): the focus at start, the Tab chain, buttons, Escape, the menu bar
// by F10 and Alt, and the keys that switch the tab of 选择夹1 from anywhere, a browser view too.

#include "app/application.h"
#include "app/startup.h"
#include "browserviews.h"
#include "guitestmain.h"
#include "mainwindowfixture.h"
#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"
#include "ui/aboutwindowdefinition.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include <functional>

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

} // namespace

class KeyboardTest final : public QObject, private testing::MainWindowFixture
{
    Q_OBJECT
public:
    explicit KeyboardTest(Application &application) : m_application(application) { }

private slots:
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
            // What a window manager does once the About window has gone.
            m_window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_window));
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
    // waits for the focus to move).
    void tabChainPassesOverTheStrip()
    {
        QList<QWidget *> visited;
        for (int press = 0; press < 12 && (visited.isEmpty() || visited.constLast() != m_queryBox); ++press) {
            QWidget *before = QApplication::focusWidget();
            QTest::keyClick(window(), Qt::Key_Tab);
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != before, 5000);
            visited << QApplication::focusWidget();
        }
        QCOMPARE(visited.constLast(), m_queryBox);
        QVERIFY(visited.size() > 1);
        for (QWidget *widget : visited) {
            QVERIFY(widget);
            QVERIFY2(!qobject_cast<QTabBar *>(widget) && widget != m_tabs, widget->metaObject()->className());
        }
        QVERIFY(m_tabs->findChild<QTabBar *>());
        QCOMPARE(m_tabs->findChild<QTabBar *>()->focusPolicy(), Qt::NoFocus);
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
        QTest::addColumn<bool>("fromView");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expected");
        const int ctrl = int(Qt::ControlModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        for (bool fromView : {false, true}) {
            const char *where = fromView ? "view" : "query box";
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
        QFETCH(bool, fromView);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, start);
        QFETCH(int, expected);
        auto &services = m_window->services();
        services.setIntProperty("选择夹1", Property::CurrentTab, start);
        if (fromView) {
            // The advert view stays on screen whatever the tab; with a page holding an edit field
            // that has the focus, keys go to Chromium.
            auto *view = browserView(m_window->control("广告"));
            if (view->url().scheme() != u"data"_s) {
                QSignalSpy loaded(view, &QWebEngineView::loadFinished);
                view->prepare();
                view->setUrl(QUrl(u"data:text/html,<input id=f autofocus>"_s));
                QVERIFY(loaded.wait(20000));
            }
            view->setFocus();
            QTRY_VERIFY(view->focusProxy() && QApplication::focusWidget() == view->focusProxy());
        }
        QList<QUrl> before;
        for (BrowserView *view : browserViews(m_window))
            before << view->url();
        QTest::keyClick(window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(services.intProperty("选择夹1", Property::CurrentTab), expected);
        QCOMPARE(m_tabs->findChild<QTabBar *>()->currentIndex(), expected);
        // Loading nothing, as a click on a tab does.
        QTest::qWait(50);
        QList<QUrl> after;
        for (BrowserView *view : browserViews(m_window))
            after << view->url();
        QCOMPARE(after, before);
    }

    void menuBarByKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("openMenu");
        QTest::addColumn<int>("tab"); // 选择夹1 starts on 5
        const int alt = -1;           // Alt pressed and released alone
        QTest::newRow("F10") << QList<int>{Qt::Key_F10} << u"文件"_s << 5;
        QTest::newRow("alt alone") << QList<int>{alt} << u"文件"_s << 5;
        QTest::newRow("F10 right") << QList<int>{Qt::Key_F10, Qt::Key_Right} << u"页面"_s << 5;
        QTest::newRow("F10 left wraps") << QList<int>{Qt::Key_F10, Qt::Key_Left} << u"帮助"_s << 5;
        QTest::newRow("F10 escape") << QList<int>{Qt::Key_F10, Qt::Key_Escape, Qt::Key_Escape} << QString() << 5;
        // A menu opens with its first item highlighted: 页面, down to its second item (Google),
        // Enter runs it.
        QTest::newRow("F10 right down enter")
            << QList<int>{Qt::Key_F10, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return} << QString() << 1;
        QTest::newRow("alt right enter") << QList<int>{alt, Qt::Key_Right, Qt::Key_Return} << QString() << 0;
        QTest::newRow("F10 right up enter")
            << QList<int>{Qt::Key_F10, Qt::Key_Right, Qt::Key_Up, Qt::Key_Return} << QString() << 8;
    }

    void menuBarByKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, openMenu);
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
        QCOMPARE(m_window->services().intProperty("选择夹1", Property::CurrentTab), tab);
    }

    void altWithAnotherKeyOpensNoMenu()
    {
        QTest::keyPress(window(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyClick(window(), Qt::Key_X, Qt::AltModifier);
        QTest::keyRelease(window(), Qt::Key_Alt);
        QTest::qWait(50);
        QVERIFY(!QApplication::activePopupWidget());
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
