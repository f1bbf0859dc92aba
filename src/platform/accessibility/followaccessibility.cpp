#include "platform/accessibility/accessibility.h"
#include "platform/accessibility/pagefocusguard.h"
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
#include "platform/accessibility/latescreenreader_qt64.h"
#endif

#include <QDBusConnection>

namespace tarnivo {

void followAccessibilityStatus()
{
    if (!QDBusConnection::sessionBus().isConnected())
        return;
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // Qt 6.4 reads the session's status only when the accessibility bus appears.
    followLateScreenReader();
#endif
    guardPageFocus();
}

} // namespace tarnivo
