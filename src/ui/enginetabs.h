#pragma once
// The tabs of 选择夹1 in tab order: the nine engines, then the maker's home page. The tab
// captions, the 页面 items, the browser views with their anchors and the tab-selection bindings
// are all made from this one list; search/enginetable.h gives each engine tab its addresses. An
// engine file may give an engine tab another caption at start (search/engines.h).

#include <array>
#include <string_view>

namespace tarnivo::ui {

struct EngineTab {
    std::string_view caption; // UTF-8, as on the tab and in the 页面 menu
    std::string_view view;    // the browser view on that tab
};

inline constexpr int kTabCount = 10;
inline constexpr int kEngineCount = 9; // tabs 0 .. 8; tab 9 shows the maker's home page

inline constexpr std::array<EngineTab, kTabCount> kEngineTabs{{
    {"百度", "百度"},
    {"Google", "Google"},
    {"雅虎", "雅虎"},
    {"网易", "网易"},
    {"新浪", "新浪"},
    {"搜狐", "搜狐"},
    {"Tom", "Tom"},
    {"中搜", "中搜"},
    {"一搜", "一搜"},
    {"Lumeca", "Lumeca"},
}};

inline constexpr std::string_view kPageMenu = "页面";

} // namespace tarnivo::ui
