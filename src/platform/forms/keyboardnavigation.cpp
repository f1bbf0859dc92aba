#include "platform/forms/keyboardnavigation.h"

#include "platform/controls/tabcontrol.h"
#include "platform/controls/viewslot.h"
#include "platform/forms/formwindow.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace tarnivo {

KeyboardNavigation::KeyboardNavigation(FormWindow &window) : QObject(&window), m_window(window)
{
    qApp->installEventFilter(this);
}

bool KeyboardNavigation::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto *target = qobject_cast<QWidget *>(watched);
    // Popups (an open menu, a context menu) are windows of their own and keep their keys.
    if (!target || target->window() != &m_window)
        return false;
    // A window held still by a modal one takes no keys, these neither.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != &m_window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::KeyRelease) {
        // Alt pressed and released with nothing in between, as the desktop reads it.
        if (key->key() == Qt::Key_Alt && m_altAlone && !key->isAutoRepeat()) {
            m_altAlone = false;
            openMenuBar();
            return true;
        }
        return false;
    }
    // X reports the modifiers as they were before the key: Alt's own press may come without Alt.
    m_altAlone = key->key() == Qt::Key_Alt && !key->isAutoRepeat()
        && (key->modifiers() & ~(Qt::KeypadModifier | Qt::AltModifier)) == Qt::NoModifier;
    return keyPressed(target, key);
}

bool KeyboardNavigation::keyPressed(QWidget *target, QKeyEvent *key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const int code = key->key();

    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        int step = 0;
        if (code == Qt::Key_Tab && modifiers == Qt::ControlModifier)
            step = 1;
        else if (code == Qt::Key_Backtab || (code == Qt::Key_Tab && (modifiers & Qt::ShiftModifier)))
            step = -1;
        else if (code == Qt::Key_PageDown && modifiers == Qt::ControlModifier)
            step = 1;
        else if (code == Qt::Key_PageUp && modifiers == Qt::ControlModifier)
            step = -1;
        TabControl *tabs = step ? tabControl() : nullptr;
        if (!tabs || tabs->count() == 0)
            return false;
        const int count = tabs->count();
        tabs->setCurrentIndex(((tabs->currentIndex() + step) % count + count) % count);
        return true;
    }
    if (modifiers != Qt::NoModifier)
        return false;

    switch (code) {
    case Qt::Key_F10: openMenuBar(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A button of ours is no default button, so Qt leaves Enter to Space alone.
        if (auto *button = qobject_cast<QPushButton *>(target); button && button->isEnabled()) {
            if (!key->isAutoRepeat())
                button->click();
            return true;
        }
        return false;
    case Qt::Key_Escape:
        if (m_window.isModal()) {
            m_window.close();
            return true;
        }
        return false;
    default: return false;
    }
}

void KeyboardNavigation::openMenuBar()
{
    QMenuBar *bar = m_window.menuBar();
    if (!bar || !bar->isVisible())
        return;
    for (QAction *action : bar->actions()) {
        if (action->isVisible() && action->isEnabled() && action->menu()) {
            // Opens the first menu with its first item highlighted, as Qt opens a menu from the
            // keyboard; the arrow keys move on from there, Escape backs out.
            bar->setActiveAction(action);
            if (QMenu *menu = action->menu(); menu && menu->isVisible() && !menu->activeAction())
                for (QAction *item : menu->actions())
                    if (!item->isSeparator() && item->isEnabled() && item->isVisible()) {
                        menu->setActiveAction(item);
                        break;
                    }
            return;
        }
    }
}

TabControl *KeyboardNavigation::tabControl() const
{
    return m_window.findChild<TabControl *>();
}

QWidget *firstFocusControl(FormWindow &window)
{
    QWidget *client = window.clientArea();
    if (!client)
        return nullptr;
    for (QWidget *widget = client->nextInFocusChain(); widget && widget != client;
         widget = widget->nextInFocusChain()) {
        if (!client->isAncestorOf(widget))
            continue;
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled() || !widget->isVisibleTo(&window))
            continue;
        bool inView = false;
        for (QWidget *up = widget; up && up != client; up = up->parentWidget())
            inView = inView || qobject_cast<ViewSlot *>(up);
        if (!inView)
            return widget;
    }
    return nullptr;
}

} // namespace tarnivo
