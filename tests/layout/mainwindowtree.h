#pragma once
// The main window as the fake knows it at start-up.

#include "fakewindowfunctions.h"

#include <array>
#include <map>
#include <string>

namespace tarnivo::testing {

// The engine views in the order they are registered.
inline constexpr std::array<const char *, 10> kEngineViews{"百度", "Google", "网易", "搜狐", "雅虎",
                                                           "新浪", "中搜",   "一搜", "Tom",  "Lumeca"};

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

    // What the creation handler does: the sixteen registrations of the window's anchor table.
    void registerControls() const;

private:
    std::map<std::string, win::HWND> m_windows;
};

} // namespace tarnivo::testing
