#pragma once
// The tabs of 选择夹1 in tab order: the nine engines, then the maker's home page. The browser
// views with their anchors, the tab pages and the tab-selection bindings are made from this one
// list. The engines' captions, on the tab strip and in the 页面 menu, are the search's
// (search/engines.h): defined there, and an engine file may give a tab another at start.

#include <array>
#include <string_view>

namespace tarnivo::ui {

inline constexpr int kTabCount = 10;
inline constexpr int kEngineCount = 9; // tabs 0 .. 8; tab 9 shows the maker's home page

// The browser view on each tab.
inline constexpr std::array<std::string_view, kTabCount> kTabViews{
    "百度", "Google", "雅虎", "网易", "新浪", "搜狐", "Tom", "中搜", "一搜", "Lumeca",
};

// The caption of the maker's tab, which no engine file changes.
inline constexpr std::string_view kHomeTabCaption = "Lumeca";

inline constexpr std::string_view kPageMenu = "页面";

} // namespace tarnivo::ui
