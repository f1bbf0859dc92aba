#pragma once
// How the windows show a caption text: CR LF line breaks as one break each, and wrapping labels
// with their lines a little closer than the CJK face's own spacing.

#include "runtime/text.h"

#include <QString>

class QLabel;

namespace tarnivo {

// A caption's CR LF line breaks as one break each.
QString displayText(const Text &caption);

// A wrapping label keeps its lines closer than the CJK face's own spacing, so that a text laid out
// for the label's height fits in it.
void setLabelText(QLabel *label, const QString &text);

} // namespace tarnivo
