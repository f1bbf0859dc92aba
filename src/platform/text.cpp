/*
 * Converts between Qt strings and the GB18030 bytes a Text holds, and joins such bytes without
 * decoding them.
 */
#include "text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tarnivo {

Text toText(QStringView string)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(string);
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
    // Sizes are summed first so the appends need one allocation: pieces of 3 and 4 bytes reserve
    // 7.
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
