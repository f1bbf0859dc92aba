#include "mainwindowhandlers.h"

#include "menucommands.h"
#include "anchoredlayout.h"
#include "searchcommands.h"

#include <array>

namespace tarnivo {

namespace {

constexpr char kCrLf[] = "\r\n";
constexpr char kIndent[] = "    ";

constexpr char kParagraph1[] =
    "在互联网中要找到自己需要的内容就需要用到搜索引擎功能。搜索引擎网站各自有各自的特点，他们各有所长。"
    "比如百度的搜索更符合中国人的习惯，Google的搜索功能强大，《Tarnivo》将网络上的搜索资源和十几个强大的"
    "搜索引擎进行整合方便您的使用，给您最霸道的搜索。";
constexpr char kParagraph2[] =
    "您现在所使用的只是《Tarnivo》的一个搜索功能模块。他的其他模块还包括软件整合搜索、新闻整合搜索、"
    "音乐整合搜索、电影整合搜索、地图整合搜索等等强大整合搜索功能。";
constexpr char kParagraph3Before[] = "如果您想使用不带广告的全功能的整合搜索服务，请去";
constexpr char kParagraph3After[] = "下载《Tarnivo》。";

// The controls that follow their parent's edges, in registration order, with their flags for the
// left, top, right and bottom edges. The views lie on the tab control; the rest on the window.
struct Anchor {
    std::string_view control;
    int left, top, right, bottom;
};

constexpr std::array kAnchors{
    Anchor{"选择夹1", 1, 1, 1, 1},
    Anchor{"广告", 1, 1, 1, 0},
    Anchor{"百度", 1, 1, 1, 1},
    Anchor{"Google", 1, 1, 1, 1},
    Anchor{"网易", 1, 1, 1, 1},
    Anchor{"搜狐", 1, 1, 1, 1},
    Anchor{"雅虎", 1, 1, 1, 1},
    Anchor{"新浪", 1, 1, 1, 1},
    Anchor{"中搜", 1, 1, 1, 1},
    Anchor{"一搜", 1, 1, 1, 1},
    Anchor{"Tom", 1, 1, 1, 1},
    Anchor{"Lumeca", 1, 1, 1, 1},
    Anchor{"编辑框1", 1, 1, 1, 0},
    Anchor{"按钮1", 0, 1, 1, 0},
    Anchor{"按钮2", 0, 1, 1, 0},
    Anchor{"超级链接框1", 0, 1, 1, 0},
};

constexpr std::array kBindings{
    EventBinding{"", Event::Create, onMainWindowCreated},
    EventBinding{"按钮1", Event::Click, search::searchAll},
    EventBinding{"按钮2", Event::Click, search::searchCurrentTab},
    EventBinding{"时钟1", Event::Tick, search::completionTick},
    EventBinding{"文件/保存当前页", Event::Select, commands::saveCurrentPage},
    EventBinding{"文件/退出", Event::Select, commands::quit},
    EventBinding{"页面/百度", Event::Select, commands::selectTab<0>},
    EventBinding{"页面/Google", Event::Select, commands::selectTab<1>},
    EventBinding{"页面/雅虎", Event::Select, commands::selectTab<2>},
    EventBinding{"页面/网易", Event::Select, commands::selectTab<3>},
    EventBinding{"页面/新浪", Event::Select, commands::selectTab<4>},
    EventBinding{"页面/搜狐", Event::Select, commands::selectTab<5>},
    EventBinding{"页面/Tom", Event::Select, commands::selectTab<6>},
    EventBinding{"页面/中搜", Event::Select, commands::selectTab<7>},
    EventBinding{"页面/一搜", Event::Select, commands::selectTab<8>},
    EventBinding{"搜索/搜本页", Event::Select, search::searchCurrentTab},
    EventBinding{"搜索/全搜", Event::Select, search::searchAll},
    EventBinding{"帮助/帮助内容", Event::Select, commands::showHelp},
    EventBinding{"帮助/作者网站", Event::Select, commands::openMakerSite},
    EventBinding{"帮助/关于", Event::Select, commands::showAbout},
};

} // namespace

Text helpText()
{
    const Text lineBreak = kCrLf;
    const Text paragraphBreak = lineBreak + lineBreak;
    return lineBreak + lineBreak + lineBreak
        + kIndent + toText(kParagraph1) + paragraphBreak
        + kIndent + toText(kParagraph2) + paragraphBreak
        + kIndent + toText(kParagraph3Before) + search::homePageAddress() + toText(kParagraph3After);
}

void onMainWindowCreated(RuntimeServices &runtime)
{
    for (const Anchor &anchor : kAnchors)
        layout::AnchorControl(runtime.windowHandle(anchor.control), anchor.left, anchor.top, anchor.right, anchor.bottom);
    runtime.setTextProperty("标签6", Property::Caption, helpText());
}

std::span<const EventBinding> mainWindowBindings()
{
    return kBindings;
}

} // namespace tarnivo
