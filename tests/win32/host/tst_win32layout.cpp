// The layout scenarios on real Win32 windows: a main window with a menu bar, a tab control with
// ten pages and the sixteen registered controls at their defined places, subclassed by the
// anchored layout itself, resized with MoveWindow and ShowWindow so that every WM_SIZE comes from
// the system. Prints one line per check and exits with the number of failures.

#include "layout/anchoredlayout.h"
#include "layoutscenarios.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tarnivo;
using scenarios::Rect;

// Raised by check alone; wmain prints the count at the end and turns a nonzero count into exit
// code 1.
int failures = 0;

void check(bool ok, const std::string &what, const std::string &detail = {})
{
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    // Flushed line by line, so the results so far are still in the log if a later window message
    // brings the process down.
    std::fflush(stdout);
    if (!ok)
        ++failures;
}

std::wstring wide(const char *utf8)
{
    // With -1 as the input length, the count includes the terminating null: "Tom" gives 4, so the
    // string gets 3 characters and the second call writes its null onto the string's own
    // terminator. If the conversion fails, the length is 0 and the result is an empty string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring text(length > 0 ? length - 1 : 0, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), length);
    return text;
}

HWND mainWindow = nullptr;
HWND statusBar = nullptr;
// Handles by control name, filled by buildWindows. Lookups use operator[], so a name that was
// never created yields a null handle and adds an entry.
std::map<std::string, HWND> controls;

// The runtime's part of the main window: it keeps the status bar on the bottom edge.
LRESULT CALLBACK mainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        // Stays null until the end of buildWindows, so sizes that arrive earlier are passed over.
        // With a client height of 450 the bar's top is 430, where it was created.
        if (statusBar)
            MoveWindow(statusBar, 0, HIWORD(lParam) - 20, LOWORD(lParam), 20, TRUE);
        return 0;
    case WM_GETMINMAXINFO:
        // The tiny scenario needs a client area of 1 x 1.
        reinterpret_cast<MINMAXINFO *>(lParam)->ptMinTrackSize = {1, 1};
        return 0;
    // Painting goes this way too. DefWindowProcW validates the window, without which pump would be
    // handed WM_PAINT again and again and never return.
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Empties the queue without waiting for more. WM_SIZE doesn't come through here: the system sends
// it straight to the procedure inside MoveWindow or ShowWindow. What is left for this loop is
// painting and other queued messages.
void pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

HMENU buildMenu()
{
    const std::vector<std::pair<const char *, std::vector<const char *>>> menus{
        {"文件", {"保存当前页", nullptr, "退出"}},
        {"页面", {"百度", "Google", "雅虎", "网易", "新浪", "搜狐", "Tom", "中搜", "一搜"}},
        {"搜索", {"搜本页", "全搜"}},
        {"帮助", {"帮助内容", "作者网站", "关于"}},
    };
    HMENU bar = CreateMenu();
    // Ids run on across the popups and separators take none, so the 16 commands get 100 to 115.
    UINT id = 100;
    for (const auto &[caption, items] : menus) {
        HMENU popup = CreatePopupMenu();
        for (const char *item : items) {
            if (item)
                AppendMenuW(popup, MF_STRING, id++, wide(item).c_str());
            else
                AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        }
        // The bar takes over the popup, and the window takes over the bar, so destroying the main
        // window frees them all.
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), wide(caption).c_str());
    }
    return bar;
}

// The control's name doubles as its window text. The parent must exist already, and rect is in the
// parent's client coordinates. Passing 0 as the style creates the control hidden.
HWND child(const wchar_t *windowClass, const char *name, HWND parent, const Rect &rect, DWORD style = WS_VISIBLE)
{
    return CreateWindowExW(0, windowClass, wide(name).c_str(), WS_CHILD | WS_CLIPSIBLINGS | style, rect.left, rect.top,
                           rect.width, rect.height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void buildWindows()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = mainProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index plus one stands in for a brush handle; there is no brush to delete.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"TarnivoMainWindow";
    RegisterClassExW(&windowClass);

    // Created hidden, and the outer size is only a first guess: wmain sets the client area with
    // resizeClient before it shows the window.
    mainWindow = CreateWindowExW(0, windowClass.lpszClassName, wide("Tarnivo—图片搜索").c_str(),
                                 WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 50, 50, 565, 504, nullptr, buildMenu(),
                                 windowClass.hInstance, nullptr);

    // Controls not listed here become plain STATIC windows, since only their position and size are
    // checked.
    const std::map<std::string, const wchar_t *> classes{
        {"选择夹1", WC_TABCONTROLW}, {"编辑框1", L"EDIT"}, {"按钮1", L"BUTTON"}, {"按钮2", L"BUTTON"}};
    // The tab control first: the views are its children.
    for (const scenarios::Registration &row : scenarios::kRegistrations) {
        if (std::string(row.parent) != scenarios::kMainWindow)
            continue;
        const auto found = classes.find(row.control);
        controls[row.control] = child(found == classes.end() ? L"STATIC" : found->second, row.control, mainWindow,
                                      row.defined);
    }
    HWND tabs = controls[scenarios::kTabControl];
    int page = 0;
    for (const scenarios::Registration &row : scenarios::kRegistrations) {
        if (std::string(row.parent) != scenarios::kTabControl)
            continue;
        // The item structure wants a writable buffer, hence a named string. It has to live only
        // until SendMessageW returns.
        std::wstring caption = wide(row.control);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = caption.data();
        SendMessageW(tabs, TCM_INSERTITEMW, page, reinterpret_cast<LPARAM>(&item));
        // Only the first page starts visible. The hidden ones still have a position and size that
        // can be measured.
        controls[row.control] = child(L"STATIC", row.control, tabs, row.defined, page == 0 ? WS_VISIBLE : 0);
        ++page;
    }
    // Created last; from this assignment on, mainProcedure moves the bar at each WM_SIZE. It is
    // entered in the map as well, so that scenarios can look up its place by name.
    statusBar = child(L"STATIC", scenarios::kStatusBar, mainWindow, {0, 430, 557, 20});
    controls[scenarios::kStatusBar] = statusBar;
}

SIZE clientSize()
{
    RECT client{};
    GetClientRect(mainWindow, &client);
    return {client.right - client.left, client.bottom - client.top};
}

// The frame and the menu bar's height depend on the window's width (the menu wraps), so the outer
// size is corrected from what the client area turned out to be.
void resizeClient(int width, int height)
{
    // Each round adds the missing client size to the outer size and measures again, because a new
    // width can change the menu's height. After 40 rounds it gives up without a report, so callers
    // that depend on the size check it themselves.
    for (int attempt = 0; attempt < 40; ++attempt) {
        const SIZE client = clientSize();
        if (client.cx == width && client.cy == height)
            return;
        // An empty client area tells nothing of how much is missing: the wrapped menu bar may
        // take any height.
        const auto step = [](int wanted, int got) { return got == 0 && wanted > 0 ? wanted + 16 : wanted - got; };
        RECT outer{};
        GetWindowRect(mainWindow, &outer);
        MoveWindow(mainWindow, outer.left, outer.top, outer.right - outer.left + step(width, client.cx),
                   outer.bottom - outer.top + step(height, client.cy), TRUE);
        pump();
    }
}

// Where a control lies in its parent's client area, by the system's own reckoning.
Rect placeOf(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    // The rectangle is converted as two points, its corners, from screen to parent coordinates.
    // Width and height are taken from the difference afterwards.
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT *>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// Only the type changes, not the value, so handles converted here can be compared with those the
// layout stored.
win::HWND ours(HWND window)
{
    return reinterpret_cast<win::HWND>(window);
}

void checkRegistrations()
{
    const auto &records = layout::AnchorList();
    check(records.size() == scenarios::kRegistrations.size(), "registrations: 16 anchor records",
          std::to_string(records.size()));
    // Bounded by both lists, so a wrong record count is reported above as a failure and the rows
    // that do exist are still compared. Records must come in the order of registration.
    for (std::size_t index = 0; index < records.size() && index < scenarios::kRegistrations.size(); ++index) {
        const scenarios::Registration &row = scenarios::kRegistrations[index];
        const layout::AnchorRecord &r = records[index];
        // The order must match that of row.record: left, top, right and bottom distance, then
        // width and height.
        const std::array<int, 6> got{r.leftDistance,   r.topDistance, r.rightDistance,
                                     r.bottomDistance, r.width,       r.height};
        std::string detail;
        for (int value : got)
            detail += std::to_string(value) + " ";
        const HWND parent = std::string(row.parent) == scenarios::kMainWindow ? mainWindow : controls[row.parent];
        check(got == row.record && r.control == ours(controls[row.control]) && r.parent == ours(parent),
              std::string("registration of ") + row.control, detail);
    }
    const auto &parents = layout::ParentList();
    // The size is tested first, which keeps the two index accesses from running on a shorter list.
    check(parents.size() == 2 && parents[0].window == ours(mainWindow)
              && parents[1].window == ours(controls[scenarios::kTabControl]),
          "parent records: the main window, then 选择夹1");
}

void runScenario(const scenarios::Scenario &scenario)
{
    // Scenarios share one window, so each begins by undoing a minimised state and returning to the
    // start size. Restoring comes first because resizeClient measures the client area of a normal
    // window.
    ShowWindow(mainWindow, SW_RESTORE);
    pump();
    resizeClient(scenarios::kStartClientWidth, scenarios::kStartClientHeight);
    for (const scenarios::Step &step : scenario.steps) {
        switch (step.kind) {
        case scenarios::Step::Kind::ClientSize:
            resizeClient(step.width, step.height);
            check(clientSize().cx == step.width && clientSize().cy == step.height,
                  std::string(scenario.name) + ": client area " + std::to_string(step.width) + " x "
                      + std::to_string(step.height),
                  std::to_string(clientSize().cx) + " x " + std::to_string(clientSize().cy));
            break;
        case scenarios::Step::Kind::Minimise: ShowWindow(mainWindow, SW_MINIMIZE); break;
        case scenarios::Step::Kind::Restore: ShowWindow(mainWindow, SW_RESTORE); break;
        }
        pump();
    }
    // Places are compared once, after the last step; between steps only the client size is
    // checked.
    for (const scenarios::Placement &placement : scenario.expected) {
        const Rect got = placeOf(controls[placement.control]);
        check(got == placement.rect, std::string(scenario.name) + ": " + placement.control,
              "expected " + scenarios::describe(placement.rect) + ", got " + scenarios::describe(got));
    }
}

void checkPassOrder()
{
    ShowWindow(mainWindow, SW_RESTORE);
    pump();
    resizeClient(scenarios::kStartClientWidth, scenarios::kStartClientHeight);
    // The recorder reports windows by these names, so they must be the ones expectedPassOrder
    // uses.
    std::vector<std::pair<std::string, win::HWND>> watched{{scenarios::kMainWindow, ours(mainWindow)}};
    for (const scenarios::Registration &row : scenarios::kRegistrations)
        watched.emplace_back(row.control, ours(controls[row.control]));
    RECT outer{};
    GetWindowRect(mainWindow, &outer);
    std::vector<scenarios::SizeMessage> seen;
    {
        // The recorder's scope holds just the one MoveWindow. The resulting WM_SIZE messages are
        // sent before that call returns, so no pump is needed before the list is copied out.
        scenarios::PassRecorder recorder(watched);
        // One real resize, 100 wider and 50 taller outside and so inside.
        MoveWindow(mainWindow, outer.left, outer.top, outer.right - outer.left + 100, outer.bottom - outer.top + 50,
                   TRUE);
        seen = recorder.messages();
    }
    pump();
    std::string detail;
    for (const scenarios::SizeMessage &message : seen)
        detail += (message.window.empty() ? std::string("main") : message.window) + "@" + std::to_string(message.depth)
            + " ";
    check(seen == scenarios::expectedPassOrder(), "nested pass order", detail);
    // Starting from 557 x 450, this holds only if the frame and the menu bar keep their size. A
    // menu that wrapped differently would show up here.
    check(clientSize().cx == 657 && clientSize().cy == 500, "nested pass order: client area 657 x 500",
          std::to_string(clientSize().cx) + " x " + std::to_string(clientSize().cy));
}

} // namespace

int wmain()
{
    // The tab control's class must be registered before buildWindows creates one.
    INITCOMMONCONTROLSEX common{sizeof common, ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);

    buildWindows();
    resizeClient(scenarios::kStartClientWidth, scenarios::kStartClientHeight);
    RECT outer{};
    GetWindowRect(mainWindow, &outer);
    std::printf("INFO main window %ld x %ld outside for a client area of %ld x %ld\n", outer.right - outer.left,
                outer.bottom - outer.top, clientSize().cx, clientSize().cy);
    ShowWindow(mainWindow, SW_SHOWNORMAL);
    UpdateWindow(mainWindow);
    pump();

    // What start-up and the creation handler do.
    layout::StartAnchoredLayout();
    for (const scenarios::Registration &row : scenarios::kRegistrations)
        layout::AnchorControl(ours(controls[row.control]), row.anchorLeft, row.anchorTop, row.anchorRight,
                              row.anchorBottom);
    // The adapter installs the procedure with SetWindowLongPtrW. Reading it back with the W call
    // as well gives the plain address, where mixing character sets could return a special handle
    // that compares unequal.
    check(GetWindowLongPtrW(mainWindow, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&layout::LayoutWindowProc)
              && GetWindowLongPtrW(controls[scenarios::kTabControl], GWLP_WNDPROC)
                  == reinterpret_cast<LONG_PTR>(&layout::LayoutWindowProc),
          "the main window and 选择夹1 run the layout's procedure");
    checkRegistrations();

    for (const scenarios::Scenario &scenario : scenarios::layoutScenarios())
        runScenario(scenario);
    checkPassOrder();

    // Takes the child windows with it. The layout is released only afterwards, as its procedure is
    // still installed while the windows go down.
    DestroyWindow(mainWindow);
    pump();
    layout::ReleaseAnchoredLayout();
    std::printf("%s: %d failure(s)\n", failures ? "FAILED" : "PASSED", failures);
    return failures == 0 ? 0 : 1;
}
