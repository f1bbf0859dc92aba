#pragma once
// The names of the main window's units that the program's code addresses, as its definition
// (mainwindowdefinition.cpp) names them. The empty name is the window itself.

#include <string_view>

namespace tarnivo::ui {

inline constexpr std::string_view kMainWindow = "";
inline constexpr std::string_view kQueryBox = "编辑框1";
inline constexpr std::string_view kSearchAllButton = "按钮1";
inline constexpr std::string_view kSearchCurrentTabButton = "按钮2";
inline constexpr std::string_view kAdvertLink = "超级链接框1";
inline constexpr std::string_view kStatusBar = "状态条1";
// The part of the status bar that the search commands write; part 0 never changes.
inline constexpr int kStatusPart = 1;
inline constexpr std::string_view kCompletionTimer = "时钟1";
inline constexpr std::string_view kStartPicture = "图片框1";
inline constexpr std::string_view kHelpPanel = "外形框2";
inline constexpr std::string_view kHelpLabel = "标签6";
inline constexpr std::string_view kTabControl = "选择夹1";
inline constexpr std::string_view kAdvertView = "广告";
inline constexpr std::string_view kHomeView = "Lumeca";

} // namespace tarnivo::ui
