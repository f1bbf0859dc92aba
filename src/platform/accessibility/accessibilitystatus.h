#pragma once
// What the session says of assistive technology: AT-SPI's org.a11y.Status on org.a11y.Bus.

#include <QString>

namespace tarnivo {

// One property of org.a11y.Status ("IsEnabled", "ScreenReaderEnabled"); false while no
// accessibility bus runs, which is never started just to ask. Synchronous.
bool sessionAccessibilityStatus(const QString &property);

// Whether the session asks for assistive technology by either property.
bool sessionWantsAccessibility();

} // namespace tarnivo
