#pragma once
// A window definition: the fixed description of a window and its controls that the runtime builds
// a window from. Controls are listed from the top of the stacking order down; each names its
// parent ("" for the window's client area) and stands at fixed pixel coordinates in the parent's
// client area. Texts here are UTF-8; texts that handlers exchange with the runtime are GBK.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarnivo {

enum class ControlKind {
    Label,
    TransparentLabel,
    EditBox,
    Button,
    PictureBox,
    Shape,
    HyperlinkBox,
    TabControl,
    Timer,
    StatusBar,
    BrowserView,
};

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

struct FontDefinition {
    std::string_view face{}; // a face name as the definitions give it, such as "宋体"
    int pixelHeight = 12;
    int weight = 400;
    bool fixedPitch = false;
};

// How a label or shape draws its edge.
enum class Frame {
    None,
    Sunken, // a sunken panel edge
    Rule,   // an etched horizontal rule
};

struct StatusPartDefinition {
    int width = -1; // -1: the rest of the bar
    std::string_view text{};
};

struct ControlDefinition {
    std::string_view name{};
    ControlKind kind = ControlKind::Label;
    std::string_view parent{}; // "" for the window's client area
    int page = -1;             // for a child of a tab control: the page it lies on
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool visible = true;
    bool enabled = true;
    bool takesFocus = false;
    // Caption of a label, button or hyperlink box; content of an edit box.
    std::string_view text{};
    // Target of a hyperlink box; its caption when it has none.
    std::string_view target{};
    std::optional<Rgb> textColour{};
    std::optional<Rgb> visitedColour{}; // hyperlink box: the visited state
    std::optional<Rgb> background{};
    std::optional<FontDefinition> font{};
    std::string_view picture{}; // a resource path
    bool pictureScaled = false; // scaled to the box; otherwise natural size from the top-left
    bool wordWrap = false;
    Frame frame = Frame::None;
    std::span<const std::string_view> tabs{};      // tab control: captions in tab order
    std::span<const StatusPartDefinition> parts{}; // status bar
};

struct MenuDefinition {
    std::string_view caption{};
    std::span<const std::string_view> items{}; // "-" is a separator line
};

struct WindowDefinition {
    std::string_view title{};
    int left = 0;
    int top = 0;
    // The client area: the region below the menu bar that holds the controls.
    int clientWidth = 0;
    int clientHeight = 0;
    std::string_view icon{}; // a resource path, or none
    std::span<const MenuDefinition> menus{};
    std::span<const ControlDefinition> controls{}; // top of the stacking order first
};

inline constexpr std::string_view kSeparator = "-";

} // namespace tarnivo
