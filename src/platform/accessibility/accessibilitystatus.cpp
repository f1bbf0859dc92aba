/*
 * Finds out whether assistive technology is in use, asking local sources before the session bus,
 * and turns a yes into the Chromium flag. A failure on the bus counts as a no.
 */
#include "platform/accessibility/accessibilitystatus.h"
#include "platform/accessibility/accessibility.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace tarnivo {

bool sessionAccessibilityStatus(const QString &property)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()
        || !bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << QStringLiteral("org.a11y.Status") << property;
    // Blocks for at most 2000 ms; a timeout or an error makes the reply invalid and so gives
    // false. Two properties that both time out hold the caller for about 4 seconds.
    const QDBusReply<QDBusVariant> reply = bus.call(call, QDBus::Block, 2000);
    return reply.isValid() && reply.value().variant().toBool();
}

bool sessionWantsAccessibility()
{
    return sessionAccessibilityStatus(QStringLiteral("ScreenReaderEnabled"))
        || sessionAccessibilityStatus(QStringLiteral("IsEnabled"));
}

bool assistiveTechnologyActive()
{
    // An unset or non-numeric variable reads as 0: "1" forces a yes, while "true" leaves the
    // decision to Qt and the session.
    if (qEnvironmentVariableIntValue("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") != 0 || QAccessible::isActive())
        return true;
    return sessionWantsAccessibility();
}

QByteArray accessibilityChromiumFlags(bool active)
{
    return active ? QByteArrayLiteral("--force-renderer-accessibility") : QByteArray();
}

} // namespace tarnivo
