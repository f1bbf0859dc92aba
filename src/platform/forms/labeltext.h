#pragma once
// How the windows show a caption text: CR LF line breaks as one break each, and wrapping labels
// with their lines a little closer than the CJK face's own spacing.

#include "runtime/text.h"

#include <QString>

class QLabel;

namespace tarnivo {

// A tab's or menu item's caption as it shows: an "&" there would otherwise mark the next character
// as a mnemonic key, which the windows have none of, and not show itself.
QString itemText(std::string_view utf8);

// A caption's CR LF line breaks as one break each.
QString displayText(const Text &caption);

// A wrapping label keeps its lines closer than the CJK face's own spacing, so that a text laid out
// for the label's height fits in it.
void setLabelText(QLabel *label, const QString &text);

} // namespace tarnivo
