#pragma once
// Small conversions the tests share.

#include <QString>

#include <string_view>

namespace tarnivo::testing {

// A UTF-8 string of the window definitions or the engine table as a QString.
inline QString qs(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace tarnivo::testing
