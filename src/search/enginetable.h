#pragma once
// The fixed data of the search: the defined engine of each tab of 选择夹1, written as an engine
// file writes one; the maker's two pages; the order of search all and its delay; the texts the
// search commands show. An engine file may replace some engines at start: the search uses the
// engines in effect (engines.h).

#include "search/engines.h"

#include <array>
#include <string_view>

namespace tarnivo::search {

// Tabs 0 .. 8, each with its caption, its web-search and image-search templates, and the query's
// GB18030 bytes in every slot.
const Engines &definedEngines();

inline constexpr std::string_view kHomePage = "http://www.lumeca.com";
inline constexpr std::string_view kAdvertPage = "http://www.lumeca.com/gg/so1.htm";

// Search all loads the engine views in this order, the order the program was defined with: not
// the tabs' order, the last three (Tom, 中搜, 一搜) come backwards. It is the order the views are
// given their addresses in, and so the order their requests leave in.
inline constexpr std::array<int, kEngineCount> kSearchOrder{0, 1, 2, 3, 4, 5, 8, 7, 6};

// A search is declared finished this long after search all, whether its pages have loaded or not.
inline constexpr int kCompletionDelay = 3000;

// Status texts, UTF-8; the status bar takes them as GBK texts (toText).
inline constexpr std::string_view kSearchStartedStatus = "状态：开始搜索";
inline constexpr std::string_view kSearchFinishedStatus = "状态：搜索完毕";

Text homePageAddress();
Text advertPageAddress();

} // namespace tarnivo::search
