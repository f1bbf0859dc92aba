#pragma once
// Qt 6.4 reads org.a11y.Status once, when the accessibility bus appears: a screen reader started
// after the program would never find it. Qt 6.8 watches the status itself; this file, the one that
// reaches into Qt's private headers, goes with the last Qt before that.

namespace tarnivo {

// Has Qt read the status again whenever it changes, which joins the bus or leaves it as Qt would
// have at start. Once, after the application object exists.
void followLateScreenReader();

} // namespace tarnivo
