/*
 * Supplies the built-in engine set and the two fixed page addresses. The set is what the engines
 * in effect start from and what an engine file's reading starts from, so a change here reaches
 * every tab that no file replaces.
 */
#include "search/enginetable.h"

namespace tarnivo::search {

namespace {

// Passes the length explicitly, so the view needs no terminating null.
Text fromView(std::string_view bytes)
{
    return Text(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

const Engines &definedEngines()
{
    // clang-format off
    static const Engines engines{{
        {"百度",
         {"http://www.baidu.com/s?wd={searchTerms}&cl=3"},
         {"http://image.baidu.com/i?ct=201326592&cl=2&lm=-1&tn=baiduimage&word={searchTerms}&z=0"},
         QueryEncoding::Gbk},
        {"Google",
         {"http://www.google.com/search?hl=zh-CN&q={searchTerms}&btnG=Google+%E6%90%9C%E7%B4%A2&lr="},
         {"http://images.google.com/images?q={searchTerms}&hl=zh-CN&btnG=%E6%90%9C%"},
         QueryEncoding::Gbk},
        {"雅虎",
         {"http://cns.3721.com/cns.dll?argse=new3721&fw=home&p={searchTerms}%20&submit=%CB%D1+%CB%F7"},
         {"http://image.cn.yahoo.com/search?p={searchTerms}&source=ysearch_img_hp_search&pid="},
         QueryEncoding::Gbk},
        {"网易",
         {"http://so.163.com/so.php?q={searchTerms}"},
         {"http://image.163.com/picSearch.php?q={searchTerms}&tp=0"},
         QueryEncoding::Gbk},
        {"新浪",
         {"http://www.iask.com/cgi-bin/search/search.cgi?_searchkey={searchTerms}&_lk="},
         {"http://p.iask.com/p?k={searchTerms}"},
         QueryEncoding::Gbk},
        {"搜狐",
         {"http://www.sogou.com/sohu?query={searchTerms}&pid=01001400"},
         {"http://pic.sogou.com/imgsearch.jsp?keyword={searchTerms}&sogouhome="},
         QueryEncoding::Gbk},
        {"Tom",
         {"http://search.tom.com/search.php?word={searchTerms}"},
         {"http://search.tom.com/searchpic.php?word={searchTerms}"},
         QueryEncoding::Gbk},
        {"中搜",
         {"http://p.zhongsou.com/p?word={searchTerms}&w={searchTerms}&dt=1"},
         {"http://image.zhongsou.com/i?w={searchTerms}&t=&l="},
         QueryEncoding::Gbk},
        {"一搜",
         {"http://www.yeeyoo.com/search.aspx?word={searchTerms}&submit=%D2%DA%D3%D1%CB%D1%CB%F7&tar=search.aspx"},
         {"http://image.yisou.com/search?p={searchTerms}"},
         QueryEncoding::Gbk},
    }};
    // clang-format on
    return engines;
}

// Both search commands load this page after the engine views have their addresses.
Text homePageAddress()
{
    return fromView(kHomePage);
}

// searchAll() loads this one before any engine view.
Text advertPageAddress()
{
    return fromView(kAdvertPage);
}

} // namespace tarnivo::search
