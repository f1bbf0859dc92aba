#pragma once
// The layout scenarios every back end runs: the Qt windows on X11 (bare or under a window
// manager) and on Wayland, and real Win32 windows under Wine. Plain data and the window
// functions only, no toolkit, so that each back end's test reads the same literals.
//
// A scenario is a few steps on the main window (give its client area a size, minimise, restore)
// and the rectangle every checked control must have afterwards, in its parent's client
// coordinates. The rectangles come from the main window's definition (client area 557 x 450),
// the sixteen registrations and the rules of the anchor pass; a width or height the pass
// computes below zero is 0, as MoveWindow makes it.

#include "winapi/windowfunctions.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace tarnivo::scenarios {

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const Rect &, const Rect &) = default;
};

inline constexpr const char *kMainWindow = "";
inline constexpr const char *kTabControl = "选择夹1";
inline constexpr const char *kStatusBar = "状态条1";
inline constexpr int kStartClientWidth = 557;
inline constexpr int kStartClientHeight = 450;

// A registered control as the creation handler registers it, where the window definition puts
// it, and the anchor record its registration must give.
struct Registration {
    const char *control;
    const char *parent; // kMainWindow or kTabControl
    int anchorLeft, anchorTop, anchorRight, anchorBottom;
    Rect defined;
    // leftDistance, topDistance, rightDistance, bottomDistance, width, height
    std::array<int, 6> record;
};

// clang-format off
inline constexpr std::array<Registration, 16> kRegistrations{{
    {"选择夹1", kMainWindow, 1, 1, 1, 1, {4, 131, 550, 305}, {4, 131, 3, 14, 550, 305}},
    {"广告", kMainWindow, 1, 1, 1, 0, {0, 1, 576, 111}, {0, 1, -19, 338, 576, 111}},
    {"百度", kTabControl, 1, 1, 1, 1, {2, 24, 545, 275}, {2, 24, 3, 6, 545, 275}},
    {"Google", kTabControl, 1, 1, 1, 1, {2, 24, 545, 275}, {2, 24, 3, 6, 545, 275}},
    {"网易", kTabControl, 1, 1, 1, 1, {2, 24, 545, 275}, {2, 24, 3, 6, 545, 275}},
    {"搜狐", kTabControl, 1, 1, 1, 1, {2, 24, 545, 275}, {2, 24, 3, 6, 545, 275}},
    {"雅虎", kTabControl, 1, 1, 1, 1, {2, 24, 545, 275}, {2, 24, 3, 6, 545, 275}},
    {"新浪", kTabControl, 1, 1, 1, 1, {2, 24, 545, 275}, {2, 24, 3, 6, 545, 275}},
    {"中搜", kTabControl, 1, 1, 1, 1, {2, 24, 545, 275}, {2, 24, 3, 6, 545, 275}},
    {"一搜", kTabControl, 1, 1, 1, 1, {2, 24, 545, 275}, {2, 24, 3, 6, 545, 275}},
    {"Tom", kTabControl, 1, 1, 1, 1, {2, 24, 545, 275}, {2, 24, 3, 6, 545, 275}},
    {"Lumeca", kTabControl, 1, 1, 1, 1, {2, 24, 545, 275}, {2, 24, 3, 6, 545, 275}},
    {"编辑框1", kMainWindow, 1, 1, 1, 0, {64, 103, 344, 20}, {64, 103, 149, 327, 344, 20}},
    {"按钮1", kMainWindow, 0, 1, 1, 0, {496, 101, 56, 24}, {496, 101, 5, 325, 56, 24}},
    {"按钮2", kMainWindow, 0, 1, 1, 0, {424, 101, 56, 24}, {424, 101, 77, 325, 56, 24}},
    {"超级链接框1", kMainWindow, 0, 1, 1, 0, {304, 105, 104, 15}, {304, 105, 149, 330, 104, 15}},
}};
// clang-format on

struct Step {
    enum class Kind { ClientSize, Minimise, Restore };
    Kind kind = Kind::ClientSize;
    int width = 0;
    int height = 0;
};

// Where one control must be once the steps are done.
struct Placement {
    const char *control;
    Rect rect;
};

struct Scenario {
    const char *name;
    std::vector<Step> steps;
    // The sixteen registered controls, and the status bar where the scenario checks it (the
    // runtime docks it; a minimised window's status bar is nobody's concern).
    std::vector<Placement> expected;
};

const std::vector<Scenario> &layoutScenarios();

// Nested pass order: while the main window's client area changes size, every WM_SIZE that a
// window's procedure sees, in order, with how deep it is nested in the main window's. Only
// windows whose size changes hear of it, so the buttons and the hyperlink box, which only move,
// do not appear.
struct SizeMessage {
    std::string window;
    int depth = 0;

    friend bool operator==(const SizeMessage &, const SizeMessage &) = default;
};

// +100/+50 from the start: the main window's pass sizes 选择夹1, whose own pass sizes the ten
// views in registration order before that MoveWindow returns; then 广告 and 编辑框1.
std::vector<SizeMessage> expectedPassOrder();

// Puts a recording procedure in front of each named window's current one, through the window
// functions: SetWindowLongA, and CallWindowProcA to forward every message. Messages then reach
// the layout's procedure exactly as before, one call deeper.
class PassRecorder final
{
public:
    // name and handle of each window to watch
    explicit PassRecorder(std::span<const std::pair<std::string, win::HWND>> windows);
    ~PassRecorder();
    PassRecorder(const PassRecorder &) = delete;
    PassRecorder &operator=(const PassRecorder &) = delete;

    void clear() { m_messages.clear(); }
    const std::vector<SizeMessage> &messages() const { return m_messages; }

private:
    struct Watched {
        std::string name;
        win::HWND window;
        win::LONG_PTR previous;
    };
    static win::LRESULT procedure(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    std::vector<Watched> m_watched;
    std::vector<SizeMessage> m_messages;
    int m_depth = 0;
};

std::string describe(const Rect &rect);

} // namespace tarnivo::scenarios
