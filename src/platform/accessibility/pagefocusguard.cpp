#include "platform/accessibility/pagefocusguard.h"

#include "platform/controls/viewslot.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QWidget>

namespace tarnivo {

namespace {

// Whether an object in a browser view's place says it is focused where it is not. The web engine
// says a page's document is focused whenever nothing inside the page is, whether its view has the
// keyboard or not, so every loaded page would claim the focus at once: what a page says is focused
// is so only while the view holding it has the keyboard. And Qt counts a widget focused whose
// focus is handed on to another, so the place and the view would claim it beside their page: the
// focus is the page's. Anything outside a view's place is left to Qt.
bool claimsFocusItLacks(QAccessibleInterface *object)
{
    QAccessibleInterface *holder = object;
    while (holder && !(holder->object() && holder->object()->isWidgetType()))
        holder = holder->parent();
    if (!holder)
        return false;
    auto *widget = static_cast<QWidget *>(holder->object());
    ViewSlot *slot = nullptr;
    for (QWidget *inside = widget; inside && !slot; inside = inside->parentWidget())
        slot = qobject_cast<ViewSlot *>(inside);
    if (!slot)
        return false;
    QWidget *focus = QApplication::focusWidget();
    return holder == object ? widget != focus : !slot->isAncestorOf(focus);
}

// Qt's answers to a screen reader, given as Qt gives them but for a focus claimed in a browser
// view's place that is not there (above). Qt's own adaptor answers everything; a state that says
// focused where it is not is asked of it once more, through the connection's own loop back to the
// program (a call to the program's own name, which D-Bus never sees), and sent on without that one
// state.
class PageFocusAdaptor final : public QDBusVirtualObject
{
public:
    PageFocusAdaptor(QDBusVirtualObject *qt, QObject *parent) : QDBusVirtualObject(parent), m_qt(qt) { }

    QString introspect(const QString &path) const override { return m_qt ? m_qt->introspect(path) : QString(); }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (!m_qt)
            return false;
        // The program asking itself (below) gets Qt's own answer.
        if (message.service() == connection.baseService() || message.member() != QLatin1String("GetState")
            || message.interface() != QLatin1String("org.a11y.atspi.Accessible"))
            return m_qt->handleMessage(message, connection);
        QAccessibleInterface *object = objectAt(message.path());
        if (!object || !object->state().focused || !claimsFocusItLacks(object))
            return m_qt->handleMessage(message, connection);
        QDBusMessage again = QDBusMessage::createMethodCall(connection.baseService(), message.path(),
                                                            message.interface(), message.member());
        const QDBusMessage answer = connection.call(again);
        if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
            return m_qt->handleMessage(message, connection);
        // The states as two 32-bit words, AT-SPI's state numbers counted from the first.
        auto states = qdbus_cast<QList<uint>>(answer.arguments().constFirst());
        if (states.size() > kFocusedState / 32)
            states[kFocusedState / 32] &= ~(1u << (kFocusedState % 32));
        connection.send(message.createReply(QVariant::fromValue(states)));
        return true;
    }

private:
    static constexpr int kFocusedState = 12; // ATSPI_STATE_FOCUSED

    // The object Qt puts at a path: its prefix and the object's id.
    static QAccessibleInterface *objectAt(const QString &path)
    {
        static const QString prefix = QStringLiteral("/org/a11y/atspi/accessible/");
        if (!path.startsWith(prefix))
            return nullptr;
        bool isId = false;
        const uint id = QStringView(path).mid(prefix.size()).toUInt(&isId);
        return isId ? QAccessible::accessibleInterface(QAccessible::Id(id)) : nullptr;
    }

    QPointer<QDBusVirtualObject> m_qt;
};

// Puts the adaptor above in Qt's place on the accessibility bus once Qt has made its own, which
// it does the first time it joins the bus. Qt names its connection to that bus "a11y" (Qt 6.4 and
// 6.8 alike), so the connection and what Qt registered on it are found through QtDBus alone.
class PageFocusGuard final : public QObject, public QAccessible::ActivationObserver
{
public:
    explicit PageFocusGuard(QObject *parent) : QObject(parent)
    {
        QAccessible::installActivationObserver(this);
        if (QAccessible::isActive())
            QMetaObject::invokeMethod(this, &PageFocusGuard::takeQtsPlace, Qt::QueuedConnection);
    }

    ~PageFocusGuard() override { QAccessible::removeActivationObserver(this); }

    void accessibilityActiveChanged(bool active) override
    {
        // Called as Qt turns active, before its adaptor is made and on the bus.
        if (active && !m_adaptor)
            QMetaObject::invokeMethod(this, &PageFocusGuard::takeQtsPlace, Qt::QueuedConnection);
    }

private:
    void takeQtsPlace()
    {
        if (m_adaptor)
            return;
        QDBusConnection bus(QStringLiteral("a11y"));
        static const QString path = QStringLiteral("/org/a11y/atspi/accessible");
        auto *qt = bus.isConnected() ? qobject_cast<QDBusVirtualObject *>(bus.objectRegisteredAt(path)) : nullptr;
        if (!qt)
            return;
        qDBusRegisterMetaType<QList<uint>>();
        auto *adaptor = new PageFocusAdaptor(qt, this);
        bus.unregisterObject(path);
        if (bus.registerVirtualObject(path, adaptor, QDBusConnection::SubPath)) {
            m_adaptor = adaptor;
            return;
        }
        delete adaptor;
        bus.registerVirtualObject(path, qt, QDBusConnection::SubPath);
    }

    QPointer<PageFocusAdaptor> m_adaptor;
};

} // namespace

void guardPageFocus()
{
    new PageFocusGuard(QCoreApplication::instance());
}

} // namespace tarnivo
