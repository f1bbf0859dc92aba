#include "mainwindowanchors.h"

#include "mainwindowunits.h"

#include <array>

namespace tarnivo::ui {

namespace {

// clang-format off
constexpr std::array<AnchorRegistration, 16> kAnchors{{
    {kTabControl,      1, 1, 1, 1},
    {kAdvertView,      1, 1, 1, 0},
    {"百度",           1, 1, 1, 1},
    {"Google",         1, 1, 1, 1},
    {"网易",           1, 1, 1, 1},
    {"搜狐",           1, 1, 1, 1},
    {"雅虎",           1, 1, 1, 1},
    {"新浪",           1, 1, 1, 1},
    {"中搜",           1, 1, 1, 1},
    {"一搜",           1, 1, 1, 1},
    {"Tom",            1, 1, 1, 1},
    {kHomeView,        1, 1, 1, 1},
    {kQueryBox,        1, 1, 1, 0},
    {kSearchAllButton, 0, 1, 1, 0},
    {kSearchCurrentTabButton, 0, 1, 1, 0},
    {kAdvertLink,      0, 1, 1, 0},
}};
// clang-format on

} // namespace

std::span<const AnchorRegistration> mainWindowAnchors()
{
    return kAnchors;
}

} // namespace tarnivo::ui
