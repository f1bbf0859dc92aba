#pragma once
// Texts are owning byte strings of GBK bytes. They turn into the toolkit's strings only at its
// boundary, through GB18030, GBK's superset: the same bytes for every GBK character, and nothing
// lost for a character GBK lacks (emoji, rare ideographs).

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <string_view>

namespace tarnivo {

using Text = QByteArray;

// A lone surrogate, which no encoding holds, becomes U+FFFD, the replacement character.
Text toText(QStringView string);
Text toText(const char *utf8);
QString fromText(const Text &text);

// A UTF-8 string of the window definitions or the engine table as a QString.
inline QString qs(std::string_view utf8)
{
    return QString::fromUtf8(utf8);
}

// A new text of the pieces in order; a null piece counts as empty.
Text joinTexts(std::initializer_list<QByteArrayView> pieces);

} // namespace tarnivo
