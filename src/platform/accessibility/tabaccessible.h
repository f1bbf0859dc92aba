#pragma once
// The tab strip as assistive technology reads it: named after its current tab, each tab a page
// tab that is selected when current and never claims the focus, which the strip never takes.

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

class QTabBar;

namespace tarnivo {

// A tab's name: the accessible name the strip gives it, or its text as it shows.
QString tabName(const QTabBar *strip, int index);

// A tab of a strip, as Qt reads it but for the focus: Qt's own tabs claim the focus for the
// current tab whether the strip has it or not, and ours never takes it, so a screen reader
// would hear of two focused objects. The current tab is the selected one.
class AccessibleTab final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    AccessibleTab(QTabBar *strip, int index);

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QString text(QAccessible::Text text) const override;
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QTabBar> m_strip;
    int m_index;
};

// The strip of tabs, named after its current tab as it shows.
class AccessibleTabStrip final : public QAccessibleWidget
{
public:
    explicit AccessibleTabStrip(QTabBar *strip);
    ~AccessibleTabStrip() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text text) const override;

private:
    QTabBar *strip() const;

    mutable QHash<int, QAccessible::Id> m_tabs;
};

} // namespace tarnivo
