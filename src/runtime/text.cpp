#include "runtime/text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tarnivo {

Text toText(QStringView string)
{
    // A lone surrogate is no character, and the encoder would write one as a control byte, or drop
    // it at the very end (it waits there for a low surrogate that never comes). It stands as the
    // replacement character instead, wherever it is.
    QString repaired;
    for (qsizetype index = 0; index < string.size(); ++index) {
        if (!string[index].isSurrogate())
            continue;
        if (string[index].isHighSurrogate() && index + 1 < string.size() && string[index + 1].isLowSurrogate()) {
            ++index;
            continue;
        }
        if (repaired.isNull())
            repaired = string.toString();
        repaired[index] = QChar::ReplacementCharacter;
    }
    QStringEncoder encoder("GB18030");
    return encoder.encode(repaired.isNull() ? string : QStringView(repaired));
}

Text toText(const char *utf8)
{
    return toText(QString::fromUtf8(utf8));
}

QString fromText(const Text &text)
{
    QStringDecoder decoder("GB18030");
    return decoder.decode(text);
}

Text joinTexts(std::initializer_list<QByteArrayView> pieces)
{
    qsizetype total = 0;
    for (QByteArrayView piece : pieces)
        total += piece.size();
    Text joined;
    joined.reserve(total);
    for (QByteArrayView piece : pieces)
        joined.append(piece);
    return joined;
}

} // namespace tarnivo
