#include "platform/accessibility/latescreenreader_qt64.h"
#include "platform/accessibility/accessibilitystatus.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QPointer>

#include <QtCore/private/qobject_p.h>
#include <QtGui/private/dbusconnection_p.h>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <qpa/qplatformintegration.h>

namespace tarnivo {

namespace {

// Qt's AT-SPI bridge, the object that puts the program on the accessibility bus.
QSpiAccessibleBridge *qtBridge()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformAccessibility *platform = integration ? integration->accessibility() : nullptr;
    return qobject_cast<QSpiAccessibleBridge *>(dynamic_cast<QObject *>(platform));
}

// Qt's connection to the accessibility bus, the object that reads the session's status for the
// bridge and joins the bus when it says so. Qt 6.4 keeps it to itself: it is the one object
// connected to the bridge's slots.
DBusConnection *qtStatusReader(QObject *bridge)
{
    for (QObject *sender : QObjectPrivate::get(bridge)->senderList())
        if (qstrcmp(sender->metaObject()->className(), "DBusConnection") == 0)
            return static_cast<DBusConnection *>(sender);
    return nullptr;
}

// Brings Qt's accessibility to what the session says whenever org.a11y.Status changes (the bus
// says so once per property). Qt's connection reads the status again and joins or leaves the bus
// as it does at start. One case it misses: where the X server names the accessibility bus, Qt
// connects to it at start and counts itself enabled, but tells the bridge before the bridge
// listens; the bridge is then told here.
class AccessibilityStatusWatcher final : public QObject
{
    Q_OBJECT

public:
    AccessibilityStatusWatcher(QSpiAccessibleBridge *bridge, DBusConnection *reader)
        : QObject(QCoreApplication::instance()), m_bridge(bridge), m_reader(reader)
    {
        QDBusConnection::sessionBus().connect(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("PropertiesChanged"), this,
                                              SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    }

private Q_SLOTS:
    void propertiesChanged(const QString &interface, const QVariantMap &, const QStringList &)
    {
        if (interface != QLatin1String("org.a11y.Status") || !m_bridge || !m_reader)
            return;
        const bool wanted = sessionWantsAccessibility();
        if (wanted == QAccessible::isActive())
            return;
        if (!wanted || !m_reader->isEnabled())
            QMetaObject::invokeMethod(m_reader, "serviceRegistered");
        else if (m_bridge->dBusConnection().isConnected())
            QMetaObject::invokeMethod(m_bridge, "enabledChanged", Q_ARG(bool, true));
        // Enabled but not yet connected: Qt is asking for the bus's address and joins once it has it.
    }

private:
    QPointer<QSpiAccessibleBridge> m_bridge;
    QPointer<DBusConnection> m_reader;
};

} // namespace

void followLateScreenReader()
{
    QSpiAccessibleBridge *bridge = qtBridge();
    if (DBusConnection *reader = bridge ? qtStatusReader(bridge) : nullptr)
        new AccessibilityStatusWatcher(bridge, reader);
}

} // namespace tarnivo

#include "latescreenreader_qt64.moc"
