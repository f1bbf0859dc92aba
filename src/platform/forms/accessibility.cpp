#include "platform/forms/accessibility.h"

#include "platform/controls/statusbar.h"
#include "platform/controls/viewslot.h"
#include "platform/forms/formwindow.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QTabBar>
#include <QWindow>

#include <QtCore/private/qobject_p.h>
#include <QtGui/private/dbusconnection_p.h>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <qpa/qplatformintegration.h>

namespace tarnivo {

namespace {

// A tab's text as it shows: "&&" stands for "&", and a lone "&" marks the next character as a
// mnemonic, which is not part of the name.
QString shownText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == QLatin1Char('&') && ++at == text.size())
            break;
        shown += text[at];
    }
    return shown;
}

// A tab's name: the accessible name the strip gives it, or its text as it shows.
QString tabName(const QTabBar *strip, int index)
{
    const QString named = strip->accessibleTabName(index);
    return named.isEmpty() ? shownText(strip->tabText(index)) : named;
}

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

// A tab of a strip, as Qt reads it but for the focus: Qt's own tabs claim the focus for the
// current tab whether the strip has it or not, and ours never takes it, so a screen reader
// would hear of two focused objects. The current tab is the selected one.
class AccessibleTab final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    AccessibleTab(QTabBar *strip, int index) : m_strip(strip), m_index(index) { }

    bool isValid() const override { return m_strip && m_index < m_strip->count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_strip ? m_strip->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_strip); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    void setText(QAccessible::Text, const QString &) override { }

    QString text(QAccessible::Text text) const override
    {
        if (!isValid())
            return {};
        switch (text) {
        case QAccessible::Name: return tabName(m_strip, m_index);
        case QAccessible::Description: return m_strip->tabToolTip(m_index);
        default: return {};
        }
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect place = m_strip->tabRect(m_index);
        return QRect(m_strip->mapToGlobal(place.topLeft()), place.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.selected = m_index == m_strip->currentIndex();
        state.disabled = !m_strip->isTabEnabled(m_index);
        state.invisible = !m_strip->isVisible() || !m_strip->isTabVisible(m_index);
        state.offscreen = !m_strip->rect().intersects(m_strip->tabRect(m_index));
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && isValid() && m_strip->isTabEnabled(m_index))
            m_strip->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QTabBar> m_strip;
    int m_index;
};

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

// The strip of tabs, named after its current tab as Qt names it.
class AccessibleTabStrip final : public QAccessibleWidget
{
public:
    explicit AccessibleTabStrip(QTabBar *strip) : QAccessibleWidget(strip, QAccessible::PageTabList) { }

    ~AccessibleTabStrip() override
    {
        for (QAccessible::Id id : std::as_const(m_tabs))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return strip()->count(); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= strip()->count())
            return nullptr;
        if (const auto found = m_tabs.constFind(index); found != m_tabs.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto *tab = new AccessibleTab(strip(), index);
        m_tabs.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (auto it = m_tabs.constBegin(); it != m_tabs.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        return -1;
    }

    QString text(QAccessible::Text text) const override
    {
        if (text == QAccessible::Name && strip()->currentIndex() >= 0)
            return shownText(strip()->tabText(strip()->currentIndex()));
        return QAccessibleWidget::text(text);
    }

private:
    QTabBar *strip() const { return static_cast<QTabBar *>(widget()); }

    mutable QHash<int, QAccessible::Id> m_tabs;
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
    if (className == QLatin1String("QTabBar"))
        return new AccessibleTabStrip(static_cast<QTabBar *>(widget));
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

// Qt's AT-SPI bridge and its connection to the accessibility bus, the object that reads the
// session's status for the bridge and joins the bus when it says so. Qt 6.4 keeps that connection
// to itself: it is the one object connected to the bridge's slots.
struct QtAccessibilityBridge {
    QSpiAccessibleBridge *bridge = nullptr;
    DBusConnection *connection = nullptr;
};

QtAccessibilityBridge qtAccessibilityBridge()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformAccessibility *platform = integration ? integration->accessibility() : nullptr;
    auto *bridge = qobject_cast<QSpiAccessibleBridge *>(dynamic_cast<QObject *>(platform));
    if (!bridge)
        return {};
    for (QObject *sender : QObjectPrivate::get(bridge)->senderList())
        if (qstrcmp(sender->metaObject()->className(), "DBusConnection") == 0)
            return {bridge, static_cast<DBusConnection *>(sender)};
    return {};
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
    AccessibilityStatusWatcher(const QtAccessibilityBridge &qt, QObject *parent)
        : QObject(parent), m_bridge(qt.bridge), m_connection(qt.connection)
    {
        QDBusConnection::sessionBus().connect(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("PropertiesChanged"), this,
                                              SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    }

private Q_SLOTS:
    void propertiesChanged(const QString &interface, const QVariantMap &, const QStringList &)
    {
        if (interface != QLatin1String("org.a11y.Status") || !m_bridge || !m_connection)
            return;
        const bool wanted = a11yStatus(QStringLiteral("ScreenReaderEnabled"))
            || a11yStatus(QStringLiteral("IsEnabled"));
        if (wanted == QAccessible::isActive())
            return;
        if (!wanted || !m_connection->isEnabled())
            QMetaObject::invokeMethod(m_connection, "serviceRegistered");
        else if (m_bridge->dBusConnection().isConnected())
            QMetaObject::invokeMethod(m_bridge, "enabledChanged", Q_ARG(bool, true));
        // Enabled but not yet connected: Qt is asking for the bus's address and joins once it has it.
    }

private:
    QPointer<QSpiAccessibleBridge> m_bridge;
    QPointer<DBusConnection> m_connection;
};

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
// it does the first time it joins the bus.
class PageFocusGuard final : public QObject, public QAccessible::ActivationObserver
{
public:
    explicit PageFocusGuard(QSpiAccessibleBridge *bridge) : QObject(bridge), m_bridge(bridge)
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
        if (m_adaptor || !m_bridge)
            return;
        auto *qt = m_bridge->findChild<QDBusVirtualObject *>(QString(), Qt::FindDirectChildrenOnly);
        QDBusConnection bus = m_bridge->dBusConnection();
        static const QString path = QStringLiteral("/org/a11y/atspi/accessible");
        if (!qt || !bus.isConnected() || bus.objectRegisteredAt(path) != qt)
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

    QPointer<QSpiAccessibleBridge> m_bridge;
    QPointer<PageFocusAdaptor> m_adaptor;
};

} // namespace

void followAccessibilityStatus()
{
    if (!QDBusConnection::sessionBus().isConnected())
        return;
    if (const QtAccessibilityBridge qt = qtAccessibilityBridge(); qt.connection) {
        new AccessibilityStatusWatcher(qt, QCoreApplication::instance());
        new PageFocusGuard(qt.bridge);
    }
}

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
    QAccessibleEvent shown(announcement, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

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

#include "accessibility.moc"
