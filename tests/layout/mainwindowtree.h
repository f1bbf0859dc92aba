#pragma once
// The main window as the fake knows it at start-up, and its sixteen registrations in order.

#include "fakewindowfunctions.h"

#include <array>
#include <map>
#include <string>

namespace tarnivo::testing {

struct Registration {
    const char *control;
    int anchorLeft;
    int anchorTop;
    int anchorRight;
    int anchorBottom;
};

inline constexpr std::array<Registration, 16> kMainWindowRegistrations{{
    {"选择夹1", 1, 1, 1, 1},
    {"广告", 1, 1, 1, 0},
    {"百度", 1, 1, 1, 1},
    {"Google", 1, 1, 1, 1},
    {"网易", 1, 1, 1, 1},
    {"搜狐", 1, 1, 1, 1},
    {"雅虎", 1, 1, 1, 1},
    {"新浪", 1, 1, 1, 1},
    {"中搜", 1, 1, 1, 1},
    {"一搜", 1, 1, 1, 1},
    {"Tom", 1, 1, 1, 1},
    {"Lumeca", 1, 1, 1, 1},
    {"编辑框1", 1, 1, 1, 0},
    {"按钮1", 0, 1, 1, 0},
    {"按钮2", 0, 1, 1, 0},
    {"超级链接框1", 0, 1, 1, 0},
}};

inline constexpr std::array<const char *, 10> kEngineViews{
    "百度", "Google", "网易", "搜狐", "雅虎", "新浪", "中搜", "一搜", "Tom", "Lumeca"};

inline constexpr const char *kMainWindow = "main window";

// Builds, on a freshly reset fake: the main window at (100, 50), 565 x 504 outside with a
// 557 x 450 client area behind a frame of 4 left, right and bottom and 50 above; the tab control
// whose client area is itself, with the ten views in it; the advert view, the query box, the two
// buttons and the hyperlink box.
class MainWindowTree final
{
public:
    MainWindowTree();

    win::HWND operator[](const std::string &name) const { return m_windows.at(name); }
    win::HWND window() const { return (*this)[kMainWindow]; }
    win::HWND tabControl() const { return (*this)["选择夹1"]; }

    // What the creation handler does: the sixteen registrations in order.
    void registerControls() const;

private:
    std::map<std::string, win::HWND> m_windows;
};

} // namespace tarnivo::testing
