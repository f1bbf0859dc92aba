#pragma once
// The fixed data of the search: for each tab of 选择夹1 its caption, its browser view (both from
// the one list of tabs, ui/enginetabs.h) and how its web-search and image-search addresses are
// made from the query text; the maker's two pages; the texts the search commands use. An engine
// file may replace some engines at start: the search uses the engines in effect (engines.h).

#include "runtime/text.h"
#include "ui/enginetabs.h"
#include "ui/mainwindowunits.h"

#include <array>
#include <span>
#include <string_view>

namespace tarnivo::search {

// An address is the head, then for each query slot the query text and the fixed text after it.
// The head holds the scheme, host, path, "?" and the fixed start of the query string. Fixed texts
// are already percent-encoded and go into the address byte for byte.
struct AddressTemplate {
    std::string_view head;
    std::array<std::string_view, 2> after{};
    int querySlots = 0; // 0: the row has no such address
};

struct EngineRow {
    int tab = 0;
    std::string_view caption; // UTF-8, as on the tab
    std::string_view view;    // the browser view on that tab
    AddressTemplate webSearch;
    AddressTemplate imageSearch;
};

using ui::kEngineCount;
using ui::kTabCount;

// A row of the table: the tab's caption and view from the list of tabs, with its addresses.
constexpr EngineRow definedRow(int tab, AddressTemplate webSearch, AddressTemplate imageSearch)
{
    const ui::EngineTab &names = ui::kEngineTabs[static_cast<std::size_t>(tab)];
    return {tab, names.caption, names.view, webSearch, imageSearch};
}

// clang-format off
inline constexpr std::array<EngineRow, kTabCount> kEngineTable{{
    definedRow(0,
        {"http://www.baidu.com/s?wd=", {"&cl=3"}, 1},
        {"http://image.baidu.com/i?ct=201326592&cl=2&lm=-1&tn=baiduimage&word=", {"&z=0"}, 1}),
    definedRow(1,
        {"http://www.google.com/search?hl=zh-CN&q=", {"&btnG=Google+%E6%90%9C%E7%B4%A2&lr="}, 1},
        {"http://images.google.com/images?q=", {"&hl=zh-CN&btnG=%E6%90%9C%"}, 1}),
    definedRow(2,
        {"http://cns.3721.com/cns.dll?argse=new3721&fw=home&p=", {"%20&submit=%CB%D1+%CB%F7"}, 1},
        {"http://image.cn.yahoo.com/search?p=", {"&source=ysearch_img_hp_search&pid="}, 1}),
    definedRow(3,
        {"http://so.163.com/so.php?q=", {""}, 1},
        {"http://image.163.com/picSearch.php?q=", {"&tp=0"}, 1}),
    definedRow(4,
        {"http://www.iask.com/cgi-bin/search/search.cgi?_searchkey=", {"&_lk="}, 1},
        {"http://p.iask.com/p?k=", {""}, 1}),
    definedRow(5,
        {"http://www.sogou.com/sohu?query=", {"&pid=01001400"}, 1},
        {"http://pic.sogou.com/imgsearch.jsp?keyword=", {"&sogouhome="}, 1}),
    definedRow(6,
        {"http://search.tom.com/search.php?word=", {""}, 1},
        {"http://search.tom.com/searchpic.php?word=", {""}, 1}),
    definedRow(7,
        {"http://p.zhongsou.com/p?word=", {"&w=", "&dt=1"}, 2},
        {"http://image.zhongsou.com/i?w=", {"&t=&l="}, 1}),
    definedRow(8,
        {"http://www.yeeyoo.com/search.aspx?word=", {"&submit=%D2%DA%D3%D1%CB%D1%CB%F7&tar=search.aspx"}, 1},
        {"http://image.yisou.com/search?p=", {""}, 1}),
    definedRow(9, {}, {}),
}};
// clang-format on

inline constexpr std::string_view kHomePage = "http://www.lumeca.com";
inline constexpr std::string_view kAdvertPage = "http://www.lumeca.com/gg/so1.htm";

// Search all loads the engine views in this order.
inline constexpr std::array<int, kEngineCount> kSearchOrder{0, 1, 2, 3, 4, 5, 8, 7, 6};

// A search is declared finished this long after search all, whether its pages have loaded or not.
inline constexpr int kCompletionDelay = 3000;

// Status texts, UTF-8; the status bar takes them as GBK texts (toText).
inline constexpr std::string_view kSearchStartedStatus = "状态：开始搜索";
inline constexpr std::string_view kSearchFinishedStatus = "状态：搜索完毕";

// The row of a tab index, or nullptr outside 0 .. 9.
const EngineRow *engineRow(int tab);

// A query text as the engines' own search forms send it: ASCII letters, digits and "*-._" stay,
// a space becomes "+", every other byte becomes "%XX". A query put in raw would let "&", "=",
// "#", "+" and "%" change the address, and its bytes above 127 would not survive the request.
Text formEncode(QByteArrayView query);

// The template's pieces joined, the i-th query text form-encoded in the i-th slot. It takes one
// query per slot: a template without slots, or a different count of queries, gives an empty text.
Text joinAddress(const AddressTemplate &address, std::span<const Text> queries);

// The web-search and image-search address of tab 0 .. 8 with the same query in every slot; an
// empty text for any other tab.
Text webSearchAddress(int tab, const Text &query);
Text imageSearchAddress(int tab, const Text &query);

Text homePageAddress();
Text advertPageAddress();

} // namespace tarnivo::search
