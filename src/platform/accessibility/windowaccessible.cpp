/*
 * Answers Qt's accessibility queries from live state. Modality is read from the widget at each
 * query, and shownWindows() builds the window list anew for each call, so an index holds only
 * until a window shows or hides.
 */
#include "platform/accessibility/windowaccessible.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace tarnivo {

AccessibleFormWindow::AccessibleFormWindow(QWidget *window) : QAccessibleWidget(window, QAccessible::Window) { }

QAccessible::Role AccessibleFormWindow::role() const
{
    return widget()->isModal() ? QAccessible::Dialog : QAccessible::Window;
}

QAccessible::State AccessibleFormWindow::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.modal = widget()->isModal();
    return state;
}

int AccessibleApplication::childCount() const
{
    return int(shownWindows().size());
}

int AccessibleApplication::indexOfChild(const QAccessibleInterface *child) const
{
    // The list holds only roots with an object, so a child without one cannot be in it.
    if (!child || !child->object())
        return -1;
    const QList<QAccessibleInterface *> windows = shownWindows();
    for (int index = 0; index < windows.size(); ++index)
        if (windows[index]->object() == child->object())
            return index;
    return -1;
}

QAccessibleInterface *AccessibleApplication::child(int index) const
{
    const QList<QAccessibleInterface *> windows = shownWindows();
    // With two windows shown, 0 and 1 give a window, -1 and 2 give null.
    return index >= 0 && index < windows.size() ? windows[index] : nullptr;
}

QList<QAccessibleInterface *> AccessibleApplication::shownWindows()
{
    QList<QAccessibleInterface *> windows;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || window->type() == Qt::Popup || window->type() == Qt::Desktop)
            continue;
        if (QAccessibleInterface *root = window->accessibleRoot(); root && root->object())
            windows << root;
    }
    return windows;
}

} // namespace tarnivo
