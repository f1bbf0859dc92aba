/*
 * Escapes an address byte by byte into one buffer and parses the result strictly; an address the
 * parser still refuses comes back as an invalid QUrl, which the scheme check turns down.
 */
#include "runtime/viewaddress.h"

namespace tarnivo {

namespace {

constexpr bool isHexDigit(char character)
{
    return (character >= '0' && character <= '9') || (character >= 'A' && character <= 'F')
        || (character >= 'a' && character <= 'f');
}

constexpr bool addressCannotHold(unsigned char byte)
{
    if (byte <= 0x20 || byte >= 0x7f)
        return true;
    switch (byte) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}': return true;
    default: return false;
    }
}

} // namespace

QUrl requestUrl(const Text &address)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    // Written through a pointer into room for the longest result: an address with a pasted query
    // can be megabytes long.
    QByteArray escaped(address.size() * 3, Qt::Uninitialized);
    char *out = escaped.data();
    for (qsizetype i = 0; i < address.size(); ++i) {
        const char character = address[i];
        // Unsigned, so that a byte above 127 gives a table index from 0 to 15 and not a negative
        // one: 0xB0 becomes "%B0".
        const auto byte = static_cast<unsigned char>(character);
        // A '%' in the last two places has no room for two digits and counts as lone: "5%" becomes
        // "5%25", while "%41" passes unchanged.
        const bool loneEscape = character == '%'
            && !(i + 2 < address.size() && isHexDigit(address[i + 1]) && isHexDigit(address[i + 2]));
        if (loneEscape || addressCannotHold(byte)) {
            *out++ = '%';
            *out++ = hexDigits[byte >> 4];
            *out++ = hexDigits[byte & 0x0f];
        } else {
            *out++ = character;
        }
    }
    // Drops the unwritten, uninitialised tail: "a b" reserves 9 bytes and fills 5, "a%20b".
    escaped.truncate(out - escaped.constData());
    return QUrl::fromEncoded(escaped, QUrl::StrictMode);
}

bool isWebAddress(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    for (std::string_view web : kWebSchemes) {
        if (scheme == QLatin1StringView(web.data(), qsizetype(web.size())))
            return true;
    }
    return false;
}

} // namespace tarnivo
