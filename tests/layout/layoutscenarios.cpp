/*
 * Holds the expected results of the layout scenarios and a recorder for the size messages nested
 * inside a resize pass. layoutScenarios() pairs steps with rectangles laid out by placements();
 * expectedPassOrder() derives the message sequence partly from the registration table, so the
 * views follow its order. PassRecorder subclasses the windows it is given, notes WM_SIZE with its
 * depth and forwards to the procedure it replaced. Its static procedure finds the recorder through
 * one file-level pointer, so one recorder may live at a time.
 */
#include "layoutscenarios.h"

namespace tarnivo::scenarios {

namespace {

constexpr std::array kViews{"百度", "Google", "网易", "搜狐", "雅虎", "新浪", "中搜", "一搜", "Tom", "Lumeca"};

// The rows of one scenario: the controls on the window, then the ten views (all at the same place
// on the tab control), then the status bar unless it is left out.
struct Layout {
    Rect tabs, advert, views, queryBox, searchAll, searchCurrentTab, link;
    Rect statusBar;
    bool withStatusBar = true;
};

std::vector<Placement> placements(const Layout &layout)
{
    std::vector<Placement> rows{
        {"选择夹1", layout.tabs},           {"广告", layout.advert},
        {"编辑框1", layout.queryBox},       {"按钮1", layout.searchAll},
        {"按钮2", layout.searchCurrentTab}, {"超级链接框1", layout.link},
    };
    for (const char *view : kViews)
        rows.push_back({view, layout.views});
    // Six controls and ten views make 16 rows, 17 with the status bar.
    if (layout.withStatusBar)
        rows.push_back({kStatusBar, layout.statusBar});
    return rows;
}

Step clientSize(int width, int height)
{
    return {Step::Kind::ClientSize, width, height};
}

// The client area as defined: every control where the definition puts it.
const Layout kStart{{4, 131, 550, 305}, {0, 1, 576, 111},   {2, 24, 545, 275},   {64, 103, 344, 20},
                    {496, 101, 56, 24}, {424, 101, 56, 24}, {304, 105, 104, 15}, {0, 430, 557, 20}};
// 657 x 500
const Layout kGrown{{4, 131, 650, 355}, {0, 1, 676, 111},   {2, 24, 645, 325},   {64, 103, 444, 20},
                    {596, 101, 56, 24}, {524, 101, 56, 24}, {404, 105, 104, 15}, {0, 480, 657, 20}};

} // namespace

const std::vector<Scenario> &layoutScenarios()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. At 657 x 500 the tab control is 657 - 4 - 3 = 650 wide and 500 - 131 - 14 = 355 high,
    // and the views inside it follow from that size: 645 x 325.
    static const std::vector<Scenario> table{
        {"start", {}, placements(kStart)},
        {"grow +100 +50", {clientSize(657, 500)}, placements(kGrown)},
        {"grow +300 +200",
         {clientSize(857, 650)},
         placements({{4, 131, 850, 505},
                     {0, 1, 876, 111},
                     {2, 24, 845, 475},
                     {64, 103, 644, 20},
                     {796, 101, 56, 24},
                     {724, 101, 56, 24},
                     {604, 105, 104, 15},
                     {0, 630, 857, 20}})},
        {"shrink -57 -50",
         {clientSize(500, 400)},
         placements({{4, 131, 493, 255},
                     {0, 1, 519, 111},
                     {2, 24, 488, 225},
                     {64, 103, 287, 20},
                     {439, 101, 56, 24},
                     {367, 101, 56, 24},
                     {247, 105, 104, 15},
                     {0, 380, 500, 20}})},
        // Below the controls' distances the pass computes negative sizes; they come out as 0.
        {"tiny 1 x 1",
         {clientSize(1, 1)},
         placements({{4, 131, 0, 0},
                     {0, 1, 20, 111},
                     {2, 24, 0, 0},
                     {64, 103, 0, 20},
                     {-60, 101, 56, 24},
                     {-132, 101, 56, 24},
                     {-252, 105, 104, 15},
                     {0, -19, 1, 20}})},
        {"tiny, then back", {clientSize(1, 1), clientSize(557, 450)}, placements(kStart)},
        // A minimised window's client area is empty, and the pass runs for it all the same.
        {"minimised",
         {clientSize(657, 500), {Step::Kind::Minimise}},
         placements({{4, 131, 0, 0},
                     {0, 1, 19, 111},
                     {2, 24, 0, 0},
                     {64, 103, 0, 20},
                     {-61, 101, 56, 24},
                     {-133, 101, 56, 24},
                     {-253, 105, 104, 15},
                     {},
                     false})},
        {"minimised, then restored",
         {clientSize(657, 500), {Step::Kind::Minimise}, {Step::Kind::Restore}},
         placements(kGrown)},
    };
    return table;
}

std::vector<SizeMessage> expectedPassOrder()
{
    std::vector<SizeMessage> order{{kMainWindow, 0}, {kTabControl, 1}};
    // The parent is compared as a string, because comparing the const char pointers would compare
    // addresses.
    for (const Registration &row : kRegistrations)
        if (std::string(row.parent) == kTabControl)
            order.push_back({row.control, 2});
    order.push_back({"广告", 1});
    order.push_back({"编辑框1", 1});
    return order;
}

namespace {
// A window procedure is a plain function without an object, so it reaches its recorder through
// this pointer.
PassRecorder *activeRecorder = nullptr;
}

PassRecorder::PassRecorder(std::span<const std::pair<std::string, win::HWND>> windows)
{
    // Set before the first window is subclassed, since the procedure can be called as soon as it
    // is installed.
    activeRecorder = this;
    for (const auto &[name, window] : windows) {
        const win::LONG_PTR previous = win::SetWindowLongA(window, win::GWL_WNDPROC,
                                                           reinterpret_cast<win::LONG_PTR>(&PassRecorder::procedure));
        m_watched.push_back({name, window, previous});
    }
}

PassRecorder::~PassRecorder()
{
    // Last in, first out: if a window is listed twice, the second entry's previous procedure is
    // the recorder's own, and the first entry's original must be the one that stays.
    for (auto watched = m_watched.rbegin(); watched != m_watched.rend(); ++watched)
        win::SetWindowLongA(watched->window, win::GWL_WNDPROC, watched->previous);
    // Cleared after the windows are restored, as messages may still pass through the procedure
    // until then.
    activeRecorder = nullptr;
}

win::LRESULT PassRecorder::procedure(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    PassRecorder *self = activeRecorder;
    if (!self)
        return 0;
    for (const Watched &watched : self->m_watched) {
        if (watched.window != window)
            continue;
        // Depth counts size messages only: the platform may wrap WM_SIZE in other messages.
        const int nesting = message == win::WM_SIZE ? 1 : 0;
        // Recorded before the depth rises and before forwarding, so an outer message precedes
        // those it causes: the main window at 0, the tab control at 1, a view at 2.
        if (nesting)
            self->m_messages.push_back({watched.name, self->m_depth});
        self->m_depth += nesting;
        const win::LRESULT result = win::CallWindowProcA(reinterpret_cast<win::WNDPROC>(watched.previous), window,
                                                         message, wParam, lParam);
        // Subtracts what was added, so that the next sibling is recorded at the same depth as this
        // window.
        self->m_depth -= nesting;
        return result;
    }
    return 0;
}

std::string describe(const Rect &rect)
{
    return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ") " + std::to_string(rect.width) + " x "
        + std::to_string(rect.height);
}

} // namespace tarnivo::scenarios
