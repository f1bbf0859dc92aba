#include "platform/accessibility/accessibility.h"
#include "platform/accessibility/tabaccessible.h"

#include <QAccessible>
#include <QPointer>
#include <QTabBar>
#include <QWidget>
#include <QWindow>

namespace tarnivo {

namespace {

// What a notification says over a window: the one the program shows, on the bus only through its
// events, and named after what it last said.
class AccessibleAnnouncement final : public QAccessibleInterface
{
public:
    void say(QWidget *window, const QString &text)
    {
        m_window = window;
        m_text = text;
    }

    bool isValid() const override { return m_window; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_window ? m_window->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_window); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QString text(QAccessible::Text text) const override { return text == QAccessible::Name ? m_text : QString(); }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override { return m_window ? m_window->frameGeometry() : QRect(); }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invalid = !isValid();
        return state;
    }

private:
    QPointer<QWidget> m_window;
    QString m_text;
};

} // namespace

void announceCurrentTab(QTabBar *strip)
{
    if (!QAccessible::isActive() || !strip || strip->currentIndex() < 0)
        return;
    static AccessibleAnnouncement *announcement = [] {
        auto *made = new AccessibleAnnouncement;
        QAccessible::registerAccessibleInterface(made);
        return made;
    }();
    announcement->say(strip->window(), tabName(strip, strip->currentIndex()));
    // A screen reader keeps the name it last read of the notification (Orca 48 does): it hears of
    // the new one before the notification shows again.
    QAccessibleEvent named(announcement, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent shown(announcement, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace tarnivo
