#include "ui/mainwindowdefinition.h"

#include <algorithm>

namespace tarnivo {

namespace {

using namespace std::string_view_literals;

// The position in this array is the part's number: the second entry is part 1, the one
// ui::kStatusPart names.
constexpr std::array kStatusParts{
    StatusPartDefinition{130, "欢迎使用 Tarnivo"},
    StatusPartDefinition{-1, "状态：准备搜索"},
};

constexpr std::array kFileItems{"保存当前页"sv, kSeparator, "退出"sv};
constexpr std::array kSearchItems{"搜本页"sv, "全搜"sv};
constexpr std::array kHelpItems{"帮助内容"sv, "作者网站"sv, "关于"sv};

constexpr std::array kMenus{
    MenuDefinition{"文件", kFileItems},
    MenuDefinition{ui::kPageMenu, {}}, // the engines' captions
    MenuDefinition{"搜索", kSearchItems},
    MenuDefinition{"帮助", kHelpItems},
};

// The views share one place on the tab control and differ in name and page alone. They fit inside
// it: 2 + 545 = 547 of 550 across, 24 + 275 = 299 of 305 down.
constexpr ControlDefinition view(std::string_view name, int page)
{
    return {.name = name,
            .kind = ControlKind::BrowserView,
            .parent = "选择夹1",
            .page = page,
            .left = 2,
            .top = 24,
            .width = 545,
            .height = 275,
            .takesFocus = true};
}

// A label without a caption, in the window's background colour, laid over an edge of the advert
// view to hide it: where such a label starts left of or above the client area, or reaches far past
// its right edge, only the part inside is drawn. 标签2 covers the band above y 9, 标签3 the column
// left of x 1, 标签1 the band from y 90 behind the search row; the advert view shows between them.
// The bands are 2000 pixels wide so that they still reach across a window made wider: they are
// never moved.
constexpr ControlDefinition captionlessLabel(std::string_view name, int left, int top, int width, int height)
{
    return {.name = name, .kind = ControlKind::Label, .left = left, .top = top, .width = width, .height = height};
}

// Top of the stacking order first; the browser views of the tab control follow, below them.
constexpr std::array kFixedControls{
    ControlDefinition{.name = "超级链接框1",
                      .kind = ControlKind::HyperlinkBox,
                      .left = 304,
                      .top = 105,
                      .width = 104,
                      .height = 15,
                      .text = "点击进入免费赚钱",
                      .target = "http://www.adlumeca.com",
                      .textColour = Rgb{255, 0, 0},
                      .visitedColour = Rgb{255, 0, 0},
                      .background = Rgb{236, 236, 236}},
    ControlDefinition{
        .name = "外形框2", .kind = ControlKind::Shape, .left = 6, .top = 155, .width = 545, .height = 275},
    ControlDefinition{.name = "图片框1",
                      .kind = ControlKind::PictureBox,
                      .left = 2,
                      .top = -6,
                      .width = 558,
                      .height = 88,
                      .picture = ":/pictures/banner.jpg"},
    ControlDefinition{.name = "按钮2",
                      .kind = ControlKind::Button,
                      .left = 424,
                      .top = 101,
                      .width = 56,
                      .height = 24,
                      .enabled = false,
                      .takesFocus = true,
                      .text = "搜本页"},
    ControlDefinition{.name = "按钮1",
                      .kind = ControlKind::Button,
                      .left = 496,
                      .top = 101,
                      .width = 56,
                      .height = 24,
                      .takesFocus = true,
                      .text = "全搜"},
    ControlDefinition{.name = "编辑框1",
                      .kind = ControlKind::EditBox,
                      .left = 64,
                      .top = 103,
                      .width = 344,
                      .height = 20,
                      .takesFocus = true,
                      .text = "Lumeca在线综合服务中心",
                      .background = Rgb{255, 255, 255}},
    ControlDefinition{.name = "标签4",
                      .kind = ControlKind::Label,
                      .left = 8,
                      .top = 101,
                      .width = 80,
                      .height = 24,
                      .text = "搜索内容"},
    captionlessLabel("标签3", -79, 0, 80, 92),
    captionlessLabel("标签2", -8, -15, 2000, 24),
    captionlessLabel("标签1", -311, 90, 2000, 24),
    ControlDefinition{.name = "广告",
                      .kind = ControlKind::BrowserView,
                      .left = 0,
                      .top = 1,
                      .width = 576,
                      .height = 111,
                      .takesFocus = true},
    ControlDefinition{.name = "状态条1",
                      .kind = ControlKind::StatusBar,
                      .left = 0,
                      .top = 343,
                      .width = 559,
                      .height = 20,
                      .parts = kStatusParts},
    ControlDefinition{.name = "选择夹1",
                      .kind = ControlKind::TabControl,
                      .left = 4,
                      .top = 131,
                      .width = 550,
                      .height = 305}, // its tabs are the engines' captions and the maker's
    ControlDefinition{.name = "时钟1", .kind = ControlKind::Timer},

    // On the help panel.
    ControlDefinition{.name = "标签6",
                      .kind = ControlKind::Label,
                      .parent = "外形框2",
                      .left = 26,
                      .top = 21,
                      .width = 480,
                      .height = 224,
                      .wordWrap = true},
    ControlDefinition{.name = "标签5",
                      .kind = ControlKind::Label,
                      .parent = "外形框2",
                      .left = 13,
                      .top = 11,
                      .width = 512,
                      .height = 248,
                      .frame = Frame::Sunken},
};

// One view on each page of the tab control, in tab order.
constexpr auto kControls = [] {
    std::array<ControlDefinition, kFixedControls.size() + ui::kTabCount> controls{};
    std::copy(kFixedControls.begin(), kFixedControls.end(), controls.begin());
    for (int tab = 0; tab < ui::kTabCount; ++tab)
        controls[kFixedControls.size() + static_cast<std::size_t>(tab)] = view(
            ui::kTabViews[static_cast<std::size_t>(tab)], tab);
    return controls;
}();

// Refers to the constant arrays above, not to copies of them; MainWindowDefinition starts from
// this row and then swaps menus and controls.
constexpr WindowDefinition kMainWindow{
    .title = "Tarnivo—图片搜索",
    .left = 50,
    .top = 50,
    .clientWidth = 557,
    .clientHeight = 450,
    .icon = ":/pictures/tarnivo.ico",
    .menus = kMenus,
    .controls = kControls,
};

} // namespace

MainWindowDefinition::MainWindowDefinition(const std::array<std::string, ui::kEngineCount> &engineCaptions)
    : m_engineCaptions(engineCaptions), m_menus(kMenus.begin(), kMenus.end()),
      m_controls(kControls.begin(), kControls.end()), m_window(kMainWindow)
{
    std::copy(m_engineCaptions.begin(), m_engineCaptions.end(), m_tabs.begin());
    m_tabs.back() = ui::kHomeTabCaption;
    std::copy_n(m_tabs.begin(), m_pageItems.size(), m_pageItems.begin());
    for (MenuDefinition &menu : m_menus) {
        if (menu.caption == ui::kPageMenu)
            menu.items = m_pageItems;
    }
    for (ControlDefinition &control : m_controls) {
        if (control.kind == ControlKind::TabControl)
            control.tabs = m_tabs;
    }
    m_window.menus = m_menus;
    m_window.controls = m_controls;
}

} // namespace tarnivo
