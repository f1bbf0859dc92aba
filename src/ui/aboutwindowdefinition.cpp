/*
 * Describes the About window as compile-time data: an array of control rows and one window row
 * that points to it, handed out by a single function. No widget is made here; whoever opens the
 * window turns the rows into controls. The order of the rows carries meaning, since a row stands
 * above the later rows that share its parent. A row with a parent name belongs to that control,
 * and the rest lie on the window's client area. Positions and sizes are fixed pixels, so a longer
 * text or another font needs its row measured again.
 */
#include "ui/aboutwindowdefinition.h"

#include <array>

namespace tarnivo {

namespace {

// Written out in the caption rows because textColour is optional: 标签4 and the button leave it out
// and so carry no colour of their own.
constexpr Rgb kBlack{0, 0, 0};
// The height is in pixels, not points, so the text keeps its size whatever the screen's
// resolution; the label widths below count on that.
constexpr FontDefinition kSong{.face = "宋体", .pixelHeight = 12};
// At 32 pixels the title fits its label, which is 40 pixels high on the 65-pixel banner.
constexpr FontDefinition kTitleFont{.face = "汉鼎繁淡古", .pixelHeight = 32, .fixedPitch = true};

// Top of the stacking order first.
constexpr std::array kControls{
    // No caption: the box shows its target.
    ControlDefinition{.name = "超级链接框1",
                      .kind = ControlKind::HyperlinkBox,
                      .left = 11,
                      .top = 120,
                      .width = 144,
                      .height = 24,
                      .target = "Http://www.lumeca.com",
                      .textColour = Rgb{0, 0, 255},
                      .visitedColour = Rgb{0, 0, 128}},
    ControlDefinition{
        .name = "透明标签4",
        .kind = ControlKind::TransparentLabel,
        .left = 43,
        .top = 216,
        .width = 213,
        .height = 56,
        .text = "未经许可，擅自复制、传播本程序或其任何部分，将受到严厉的民事及刑事制裁，并将依法受到起诉。",
        .textColour = kBlack,
        .font = kSong,
        .wordWrap = true},
    ControlDefinition{.name = "透明标签3",
                      .kind = ControlKind::TransparentLabel,
                      .left = 8,
                      .top = 184,
                      .width = 288,
                      .height = 32,
                      .text = "警告：本程序受著作权法和国际条约保护。",
                      .textColour = kBlack,
                      .font = kSong},
    ControlDefinition{.name = "透明标签11",
                      .kind = ControlKind::TransparentLabel,
                      .left = 284,
                      .top = 96,
                      .width = 80,
                      .height = 48,
                      .text = "一键搜天下，万象尽眼前",
                      .textColour = kBlack,
                      .wordWrap = true},
    ControlDefinition{.name = "图片框2",
                      .kind = ControlKind::PictureBox,
                      .left = 208,
                      .top = 79,
                      .width = 64,
                      .height = 64,
                      .picture = ":/pictures/logo.jpg",
                      .pictureScaled = true},
    ControlDefinition{.name = "按钮1",
                      .kind = ControlKind::Button,
                      .left = 272,
                      .top = 224,
                      .width = 80,
                      .height = 32,
                      .takesFocus = true,
                      .text = "返回"},
    ControlDefinition{.name = "标签4", .kind = ControlKind::Label, .left = 16, .top = 152, .width = 176, .height = 24},
    ControlDefinition{.name = "标签2",
                      .kind = ControlKind::Label,
                      .left = 16,
                      .top = 96,
                      .width = 136,
                      .height = 24,
                      .text = "Mail：lin@lumeca.com",
                      .textColour = kBlack},
    // Reaches past both side edges, over the banner's bottom row.
    ControlDefinition{.name = "外形框1",
                      .kind = ControlKind::Shape,
                      .left = -1,
                      .top = 64,
                      .width = 440,
                      .height = 2,
                      .frame = Frame::Rule},
    // Wider and taller than the box: only its top-left corner shows.
    ControlDefinition{.name = "图片框1",
                      .kind = ControlKind::PictureBox,
                      .left = 0,
                      .top = 0,
                      .width = 385,
                      .height = 65,
                      .picture = ":/pictures/about-banner.gif"},
    ControlDefinition{.name = "标签1",
                      .kind = ControlKind::Label,
                      .left = 16,
                      .top = 80,
                      .width = 120,
                      .height = 32,
                      .text = "作者：林书扬",
                      .textColour = kBlack,
                      .font = kSong},

    // On the banner.
    ControlDefinition{.name = "透明标签1",
                      .kind = ControlKind::TransparentLabel,
                      .parent = "图片框1",
                      .left = 41,
                      .top = 9,
                      .width = 287,
                      .height = 40,
                      .text = "Tarnivo",
                      .textColour = Rgb{0, 128, 0},
                      .font = kTitleFont},
};

// The client area cuts what runs past it: the banner is 385 wide and the rule ends at -1 + 440 =
// 439, both beyond 372. Downwards the rows fit, as the lowest label ends at 216 + 56 = 272 of 275.
// The controls array has static storage, so the reference to it stays good.
constexpr WindowDefinition kAboutWindow{
    .title = "关于",
    .left = 50,
    .top = 50,
    .clientWidth = 372,
    .clientHeight = 275,
    .controls = kControls,
};

} // namespace

// Each call gives the same constant object, which lives as long as the program, so callers may
// keep the reference and pointers to its rows.
const WindowDefinition &aboutWindowDefinition()
{
    return kAboutWindow;
}

} // namespace tarnivo
