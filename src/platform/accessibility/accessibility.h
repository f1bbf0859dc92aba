#pragma once
// What assistive technology reads of the program: the windows built from definitions stand as a
// frame (the main window) and a dialog (a modal window), the status bar as a status bar, and the
// web engine's own off-screen window stays off the accessibility tree.
//
// The views' pages cost a tree of their own in every renderer, built only while an assistive
// technology is active.

#include <QByteArray>

class QTabBar;

namespace tarnivo {

// Installs the roles above into Qt's accessibility; once, after the application object exists.
void installAccessibleRoles();

// Whether an assistive technology is active: Qt's accessibility already is, the session says so
// (AT-SPI's IsEnabled or ScreenReaderEnabled on org.a11y.Bus), or QT_LINUX_ACCESSIBILITY_ALWAYS_ON
// asks for it. Needs the application object; asks the session bus once, synchronously.
bool assistiveTechnologyActive();

// Tells an assistive technology which tab a key made current while the keyboard focus stays
// where it was (the strip never takes it): a notification named after the tab shows over the
// window, as the desktop announces what the focus does not show. Nothing while none is active.
void announceCurrentTab(QTabBar *strip);

// Keeps the program on the accessibility bus as the session's status changes, also for a screen
// reader started after the program (Qt 6.4 reads org.a11y.Status only when the bus appears: see
// latescreenreader_qt64.h). And once on the bus, only what has the keyboard says it is focused:
// the web engine has every loaded page claim the focus, and a page's view and its place beside
// it; a page's claim is kept only while its view has the keyboard (pagefocusguard.h). Once, after
// the application object exists.
void followAccessibilityStatus();

// The Chromium flags that expose the pages to an active assistive technology; none otherwise.
QByteArray accessibilityChromiumFlags(bool active);

} // namespace tarnivo
