#pragma once
// What a browser view puts on the wire for an address, in the form the recording server
// reports a request: "host target".

#include "runtime/text.h"
#include "runtime/viewaddress.h"

#include <QByteArray>
#include <QUrl>

#include <cctype>

namespace tarnivo::testing {

inline QByteArray onTheWire(const Text &address)
{
    const QUrl url = requestUrl(address);
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    return url.host(QUrl::FullyEncoded).toLatin1() + ' ' + target;
}

// Every byte of a received target is one an address may hold as it is, and every "%" begins an
// escape.
inline bool targetIsClean(const QByteArray &target)
{
    for (qsizetype index = 0; index < target.size(); ++index) {
        const auto byte = static_cast<unsigned char>(target[index]);
        if (byte <= 0x20 || byte >= 0x7f)
            return false;
        if (byte == '%'
            && !(index + 2 < target.size() && isxdigit(uchar(target[index + 1])) && isxdigit(uchar(target[index + 2]))))
            return false;
    }
    return true;
}

} // namespace tarnivo::testing
