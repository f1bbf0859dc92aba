#pragma once
// How a browser view turns the bytes of an address into the request it sends, and which
// addresses are web addresses.

#include "runtime/text.h"

#include <QUrl>

#include <array>
#include <string_view>

namespace tarnivo {

// The schemes of web addresses, in lower case: the only addresses the program hands to the
// default browser and the only ones an engine's template may have.
inline constexpr std::array<std::string_view, 2> kWebSchemes{"http", "https"};

// A valid address of one of those schemes.
bool isWebAddress(const QUrl &url);

// The address with only what an address cannot hold escaped as %XX: bytes above 127, spaces,
// control bytes, the characters " < > \ ^ ` { | }, and a '%' that does not begin a %XX escape
// (as %25). Everything else goes on the wire as it is, escapes included, except that QUrl writes
// an escaped unreserved character (%7E) as the character itself (~): the same address. The result
// is parsed strictly: Qt's tolerant parser would read bytes above 127 as UTF-8 and, after one
// lone '%', re-encode every escape of the query.
QUrl requestUrl(const Text &address);

} // namespace tarnivo
