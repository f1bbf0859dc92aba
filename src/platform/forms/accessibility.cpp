#include "platform/forms/accessibility.h"

#include "platform/controls/statusbar.h"
#include "platform/forms/formwindow.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QWindow>

namespace tarnivo {

namespace {

// A window of ours: a frame, or a dialog while it is modal. Qt's generic interface reads a plain
// QWidget with Qt::Window as a filler.
class AccessibleFormWindow final : public QAccessibleWidget
{
public:
    explicit AccessibleFormWindow(QWidget *window) : QAccessibleWidget(window, QAccessible::Window) { }

    QAccessible::Role role() const override { return widget()->isModal() ? QAccessible::Dialog : QAccessible::Window; }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = widget()->isModal();
        return state;
    }
};

// The application's top-level windows as the desktop shows them. Qt lists every top-level window,
// and each browser view brings an off-screen one of the web engine's, never shown, which would
// stand beside the real windows as a frame of its own.
class AccessibleApplication final : public QAccessibleApplication
{
public:
    int childCount() const override { return int(shownWindows().size()); }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object())
            return -1;
        const QList<QAccessibleInterface *> windows = shownWindows();
        for (int index = 0; index < windows.size(); ++index)
            if (windows[index]->object() == child->object())
                return index;
        return -1;
    }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QAccessibleInterface *> windows = shownWindows();
        return index >= 0 && index < windows.size() ? windows[index] : nullptr;
    }

private:
    static QList<QAccessibleInterface *> shownWindows()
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
};

QAccessibleInterface *accessibleRoleFactory(const QString &className, QObject *object)
{
    if (object && object == QCoreApplication::instance())
        return new AccessibleApplication;
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("tarnivo::FormWindow"))
        return new AccessibleFormWindow(widget);
    if (className == QLatin1String("tarnivo::StatusBar"))
        return new QAccessibleWidget(widget, QAccessible::StatusBar);
    if (className == QLatin1String("tarnivo::HyperlinkBox"))
        return new QAccessibleWidget(widget, QAccessible::Link);
    return nullptr;
}

bool a11yStatus(const QString &property)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Never start the accessibility bus just to ask: only a running one has an answer.
    if (!bus.isConnected() || !bus.interface()
        || !bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << QStringLiteral("org.a11y.Status") << property;
    const QDBusReply<QDBusVariant> reply = bus.call(call, QDBus::Block, 2000);
    return reply.isValid() && reply.value().variant().toBool();
}

} // namespace

void installAccessibleRoles()
{
    QAccessible::installFactory(accessibleRoleFactory);
}

bool assistiveTechnologyActive()
{
    if (qEnvironmentVariableIntValue("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") != 0 || QAccessible::isActive())
        return true;
    return a11yStatus(QStringLiteral("ScreenReaderEnabled")) || a11yStatus(QStringLiteral("IsEnabled"));
}

QByteArray accessibilityChromiumFlags(bool active)
{
    return active ? QByteArrayLiteral("--force-renderer-accessibility") : QByteArray();
}

} // namespace tarnivo
