#pragma once
// What a browser view puts on the wire for an address, in the form the recording server
// reports a request: "host target".

#include "runtime/text.h"
#include "runtime/viewaddress.h"

#include <QByteArray>
#include <QUrl>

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

} // namespace tarnivo::testing
