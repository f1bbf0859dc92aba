#pragma once
// The windows as assistive technology reads them: a window built from a definition stands as a
// frame, or a dialog while it is modal; the application lists the windows the desktop shows.

#include <QAccessibleObject>
#include <QAccessibleWidget>

namespace tarnivo {

// A window of ours: a frame, or a dialog while it is modal. Qt's generic interface reads a plain
// QWidget with Qt::Window as a filler.
class AccessibleFormWindow final : public QAccessibleWidget
{
public:
    explicit AccessibleFormWindow(QWidget *window);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
};

// The application's top-level windows as the desktop shows them. Qt lists every top-level window,
// and each browser view brings an off-screen one of the web engine's, never shown, which would
// stand beside the real windows as a frame of its own.
class AccessibleApplication final : public QAccessibleApplication
{
public:
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *child(int index) const override;

private:
    static QList<QAccessibleInterface *> shownWindows();
};

} // namespace tarnivo
