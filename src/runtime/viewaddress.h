#pragma once
// How a browser view turns the bytes of an address into the request it sends.

#include "runtime/text.h"

#include <QUrl>

namespace tarnivo {

// The address with only what an address cannot hold escaped as %XX: bytes above 127, spaces,
// control bytes, the characters " < > \ ^ ` { | }, and a '%' that does not begin a %XX escape
// (as %25). Everything else goes on the wire as it is, escapes included, except that QUrl writes
// an escaped unreserved character (%7E) as the character itself (~): the same address. The result
// is parsed strictly: Qt's tolerant parser would read bytes above 127 as UTF-8 and, after one
// lone '%', re-encode every escape of the query.
QUrl requestUrl(const Text &address);

} // namespace tarnivo
