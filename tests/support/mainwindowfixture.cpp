/*
 * Starts the program's main window for a test, drives its About window, and checks controls
 * against their definition rows. openMainWindow has to succeed first, because it fills the window,
 * control and timer pointers that later steps use, and whileAboutIsOpen reaches the menu through
 * that window. The two free functions use no fixture state: one prepares the local server, the
 * other compares a live control with its row.
 */
#include "mainwindowfixture.h"

#include "app/startwindow.h"
#include "platform/controls/statusbar.h"
#include "platform/controls/tabcontrol.h"
#include "platform/forms/formwindow.h"
#include "recordinghttpserver.h"
#include "ui/aboutwindowdefinition.h"
#include "ui/mainwindowunits.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace tarnivo::testing {

bool MainWindowFixture::openMainWindow(Application &application)
{
    m_window = &startUp(application);
    if (!QTest::qWaitForWindowExposed(m_window))
        return false;
    // A control that is missing or of another class becomes null here, and the final check turns
    // that into a false return.
    m_queryBox = qobject_cast<QLineEdit *>(m_window->control(ui::kQueryBox));
    m_searchAll = qobject_cast<QPushButton *>(m_window->control(ui::kSearchAllButton));
    m_searchCurrentTab = qobject_cast<QPushButton *>(m_window->control(ui::kSearchCurrentTabButton));
    m_tabs = qobject_cast<TabControl *>(m_window->control(ui::kTabControl));
    m_timer = m_window->timer(ui::kCompletionTimer);
    return m_queryBox && m_searchAll && m_searchCurrentTab && m_tabs && m_timer;
}

// Returns true only if the window was found while the menu action ran; `inside` is called from a
// timer slot, before trigger() returns.
bool MainWindowFixture::whileAboutIsOpen(const std::function<void(FormWindow &)> &inside)
{
    bool shown = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        FormWindow *about = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *form = qobject_cast<FormWindow *>(window);
            if (form && &form->definition() == &aboutWindowDefinition() && form->isVisible())
                about = form;
        }
        if (!about || shown)
            return;
        // Set and stopped before waiting, since the wait runs the event loop and another tick
        // could enter this slot again.
        shown = true;
        poll.stop();
        // `inside` may close or even delete the window, so it is looked at again only through the
        // guard.
        QPointer<FormWindow> guard(about);
        if (QTest::qWaitForWindowExposed(about))
            inside(*about);
        if (guard && guard->isVisible())
            guard->close();
    });
    // Must start before trigger(): the poll can fire only in an event loop that the action itself
    // runs.
    poll.start();
    QAction *item = m_window->menuItem("帮助", "关于");
    if (!item)
        return false;
    item->trigger();
    return shown;
}

bool listenForViews(RecordingHttpServer &server, ReservedPort &port)
{
    if (!server.listen(port))
        return false;
    // Chromium asks for this icon unprompted, so it gets a fixed answer.
    server.setResponse("/favicon.ico", {404, "text/plain", {}});
    return true;
}

// A failed check returns from this helper only; the calling test function carries on.
void verifyStandsAsDefined(FormWindow &window, const ControlDefinition &definition, int currentPage)
{
    QWidget *widget = window.control(definition.name);
    QVERIFY(widget);
    QWidget *expectedParent = definition.parent.empty() ? window.clientArea() : window.control(definition.parent);
    QCOMPARE(widget->parentWidget(), expectedParent);

    const WindowDefinition &defined = window.definition();
    const QRect expected = definition.kind == ControlKind::StatusBar
        ? QRect(0, defined.clientHeight - StatusBar::kHeight, defined.clientWidth, StatusBar::kHeight)
        : QRect(definition.left, definition.top, definition.width, definition.height);
    QCOMPARE(widget->geometry(), expected);

    // A negative page means the control belongs to no single page. With currentPage 0, a row with
    // page 1 must be hidden even if marked visible.
    const bool shown = definition.visible && (definition.page < 0 || definition.page == currentPage);
    QCOMPARE(!widget->isHidden(), shown);
    QCOMPARE(widget->isEnabled(), definition.enabled);
    QCOMPARE(widget->focusPolicy() != Qt::NoFocus, definition.takesFocus);
}

} // namespace tarnivo::testing
