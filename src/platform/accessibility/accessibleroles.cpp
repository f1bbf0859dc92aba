/*
 * Supplies Qt's accessibility with interfaces for the application object and a few widget classes,
 * through one factory chosen by exact class name.
 */
#include "platform/accessibility/accessibility.h"
#include "platform/accessibility/tabaccessible.h"
#include "platform/accessibility/windowaccessible.h"

#include <QCoreApplication>
#include <QTabBar>

namespace tarnivo {

namespace {

// Qt's factories are asked by class name, the most derived first.
QAccessibleInterface *accessibleRoleFactory(const QString &className, QObject *object)
{
    // Tested before the widget check, which would turn the application object away.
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
    // On null Qt tries its other factories, then asks again with the base class's name, so a
    // subclass of QTabBar can still arrive here as "QTabBar".
    return nullptr;
}

} // namespace

void installAccessibleRoles()
{
    QAccessible::installFactory(accessibleRoleFactory);
}

} // namespace tarnivo
