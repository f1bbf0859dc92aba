#include "platform/forms/keyboardnavigation.h"

#include "platform/accessibility/accessibility.h"
#include "platform/controls/tabcontrol.h"
#include "platform/controls/viewslot.h"
#include "platform/forms/formunits.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include <cstdint>
#include <cstring>

namespace tarnivo {

// Qt has a menu bar state with a menu's title current and nothing dropped open, which its own
// handling of Alt and Escape reaches where the style asks for it. The style asks only while keys
// of ours are handled: Qt's own reading of Alt stays off.
class MenuBarKeyboardStyle final : public QProxyStyle
{
public:
    MenuBarKeyboardStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) { }

    bool allowKeyboardMode = false;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return allowKeyboardMode;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // The current title stands out while the bar has the keys, as it does with its menu open:
    // some styles draw a current title only while its menu is open or under the pointer.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element == CE_MenuBarItem && item && widget && widget->hasFocus() && (item->state & State_Selected)) {
            QStyleOptionMenuItem current(*item);
            current.state |= State_Sunken;
            QProxyStyle::drawControl(element, &current, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// On X11 a window manager takes Alt and a mouse button for itself (Alt+drag moves the window,
// Alt+click raises it): the window sees neither the press nor the release, only the pointer
// leaving it for the manager's grab. Qt hands key events on later than it reads the X events, so
// the grab is kept by its X server time, which key events carry too. Read from the event's wire
// layout: LeaveNotify is type 8, its time at bytes 4 to 7, its mode at byte 30 (NotifyGrab, 1).
class PointerGrabWatch final : public QAbstractNativeEventFilter
{
public:
    bool grabbedBetween(quint64 from, quint64 to) const { return m_grabbed && from <= m_grabTime && m_grabTime <= to; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *bytes = static_cast<const std::uint8_t *>(message);
        constexpr std::uint8_t kLeaveNotify = 8;
        constexpr std::uint8_t kNotifyGrab = 1;
        if ((bytes[0] & 0x7f) == kLeaveNotify && bytes[30] == kNotifyGrab) {
            std::uint32_t time = 0;
            std::memcpy(&time, bytes + 4, sizeof time);
            m_grabTime = time;
            m_grabbed = true;
        }
        return false;
    }

private:
    quint64 m_grabTime = 0;
    bool m_grabbed = false;
};

KeyboardNavigation::KeyboardNavigation(FormUnits &form)
    : QObject(&form.windowWidget()), m_form(form), m_window(form.windowWidget())
{
    if (QMenuBar *bar = m_form.menuBar()) {
        // Made after the menu bar, so deleted after it.
        m_menuBarStyle = new MenuBarKeyboardStyle;
        m_menuBarStyle->setParent(&m_window);
        bar->setStyle(m_menuBarStyle);
    }
    qApp->installEventFilter(this);
    m_pointerGrabWatch = std::make_unique<PointerGrabWatch>();
    qApp->installNativeEventFilter(m_pointerGrabWatch.get());
}

KeyboardNavigation::~KeyboardNavigation() = default;

bool KeyboardNavigation::eventFilter(QObject *watched, QEvent *event)
{
    if (m_togglingMenuBar)
        return false;
    const QEvent::Type type = event->type();
    switch (type) {
    // Alt held for something else: dragging the window (the window manager takes the pointer and
    // the keyboard, so the window loses the focus), a click or a wheel turn, in a page too.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationDeactivate: m_altAlone = false; return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: break;
    default: return false;
    }
    auto *target = qobject_cast<QWidget *>(watched);
    if (auto *key = static_cast<QKeyEvent *>(event);
        target && inMenuBar(target) && key->key() != Qt::Key_Alt && key->key() != Qt::Key_F10) {
        // The bar and its menus read their keys (Enter, the arrows, Escape back to the title) as
        // in the state the title keys lead to.
        m_togglingMenuBar = true;
        m_menuBarStyle->allowKeyboardMode = true;
        QCoreApplication::sendEvent(target, event);
        m_menuBarStyle->allowKeyboardMode = false;
        m_togglingMenuBar = false;
        return true;
    }
    // Popups (an open menu, a context menu) are windows of their own and keep their keys.
    if (!target || target->window() != &m_window)
        return false;
    // While a modal dialog is open over this window, the window takes no keys, so none of its own
    // keys below (Alt, F10, Ctrl+Tab, Enter, Escape) are handled here either.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != &m_window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::KeyRelease) {
        // Alt pressed and released with nothing in between, as the desktop reads it.
        if (key->key() == Qt::Key_Alt && m_altAlone && !key->isAutoRepeat()
            && !m_pointerGrabWatch->grabbedBetween(m_altPressTime, key->timestamp())) {
            m_altAlone = false;
            // What had the keys saw Alt go down (a page too): it sees it come up, before the bar
            // takes the focus.
            m_togglingMenuBar = true;
            QCoreApplication::sendEvent(target, event);
            m_togglingMenuBar = false;
            toggleMenuBar();
            return true;
        }
        return false;
    }
    // X reports the modifiers as they were before the key: Alt's own press may come without Alt.
    m_altPressTime = key->timestamp();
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
        announceCurrentTab(tabs->tabBar());
        return true;
    }
    if (modifiers != Qt::NoModifier)
        return false;

    switch (code) {
    case Qt::Key_F10: toggleMenuBar(); return true;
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

void KeyboardNavigation::toggleMenuBar()
{
    QMenuBar *bar = m_form.menuBar();
    if (!bar || !bar->isVisible() || !m_menuBarStyle)
        return;
    // The first menu's title becomes current and the bar takes the focus; Enter, Down or Up opens
    // that menu, Left and Right move along the bar, Escape or the same key again goes back to the
    // control that had the focus. Nothing stays open, so no command runs on a stray Enter.
    m_togglingMenuBar = true;
    m_menuBarStyle->allowKeyboardMode = true;
    if (bar->hasFocus()) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &escape);
    } else {
        for (QAction *action : bar->actions()) {
            if (!action->isVisible() || !action->isEnabled() || !action->menu())
                continue;
            // Qt reaches that state only from an open menu, when Escape closes it: the menu is
            // opened and closed again before anything is drawn.
            bar->setActiveAction(action);
            if (QMenu *menu = action->menu(); menu->isVisible()) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(menu, &escape);
            }
            break;
        }
    }
    m_menuBarStyle->allowKeyboardMode = false;
    m_togglingMenuBar = false;
}

bool KeyboardNavigation::inMenuBar(QWidget *target) const
{
    QMenuBar *bar = m_form.menuBar();
    if (!bar || !m_menuBarStyle)
        return false;
    if (target == bar)
        return true;
    auto *menu = qobject_cast<QMenu *>(target);
    return menu && bar->actions().contains(menu->menuAction());
}

TabControl *KeyboardNavigation::tabControl() const
{
    return m_window.findChild<TabControl *>();
}

QWidget *firstFocusControl(FormUnits &form)
{
    QWidget &window = form.windowWidget();
    QWidget *client = form.clientArea();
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
