/*
 * Moves and resizes registered controls whenever their parent window changes size. AnchorControl
 * measures a control once and stores the distances; from then on LayoutWindowProc sits in front of
 * the parent's own procedure and runs runAnchorPass on WM_SIZE. The two lists are shared by the
 * whole file, and StartAnchoredLayout must create them first, since a registration made earlier is
 * dropped.
 */
#include "layout/anchoredlayout.h"

#include "layout/windowmeasures.h"

#include <cstddef>
#include <optional>

namespace tarnivo::layout {

namespace {

// Absent before start and after release, so a late message finds no list rather than a freed one.
std::optional<std::vector<AnchorRecord>> anchorList;
std::optional<std::vector<ParentRecord>> parentList;

const std::vector<AnchorRecord> noAnchors;
const std::vector<ParentRecord> noParents;

void runAnchorPass(win::HWND parent)
{
    // Records appended while the pass runs are left to the next pass.
    const std::size_t count = anchorList ? anchorList->size() : 0;
    for (std::size_t index = 0; index < count; ++index) {
        // Re-checked on every turn: a nested pass runs inside MoveWindow, and the list is read by
        // position so that it stays valid whatever happens to it meanwhile.
        if (!anchorList || index >= anchorList->size())
            return;
        // Worked on as a copy, so the stored distances and sizes stay as first measured and each
        // pass starts from them, not from the last pass's result.
        AnchorRecord r = (*anchorList)[index];
        if (r.parent != parent)
            continue;

        // A control 100 wide at left 10 in a client area 400 wide has right distance 290. When the
        // client area grows to 500, keeping both edges gives width 500 - 10 - 290 = 200, while
        // keeping the right edge alone gives left 500 - 100 - 290 = 110.
        if (r.anchorLeft != 0 && r.anchorRight != 0)
            r.width = ClientWidth(parent) - r.leftDistance - r.rightDistance;
        else if (r.anchorLeft == 0 && r.anchorRight != 0)
            r.leftDistance = ClientWidth(parent) - r.width - r.rightDistance;

        // With neither vertical edge kept the top stays, as the left does horizontally.
        if (r.anchorTop != 0 && r.anchorBottom != 0)
            r.height = ClientHeight(parent) - r.topDistance - r.bottomDistance;
        else if (r.anchorTop == 0 && r.anchorBottom != 0)
            r.topDistance = ClientHeight(parent) - r.height - r.bottomDistance;

        win::MoveWindow(r.control, r.leftDistance, r.topDistance, r.width, r.height, win::TRUE);
    }
}

} // namespace

void StartAnchoredLayout()
{
    anchorList.emplace();
    parentList.emplace();
}

void ReleaseAnchoredLayout()
{
    anchorList.reset();
    parentList.reset();
}

void AnchorControl(win::HWND control, std::int32_t anchorLeft, std::int32_t anchorTop, std::int32_t anchorRight,
                   std::int32_t anchorBottom)
{
    if (!anchorList || !parentList)
        return;

    const win::HWND parent = win::GetParent(control);
    const win::LONG_PTR parentProc = win::GetWindowLongA(parent, win::GWL_WNDPROC);

    AnchorRecord record;
    record.parent = parent;
    record.control = control;
    // Window edges are in screen coordinates; taking off the parent's frame turns them into client
    // distances, which MoveWindow expects for a child window.
    record.leftDistance = WindowLeft(control) - WindowLeft(parent) - SideFrameWidth(parent);
    record.topDistance = WindowTop(control) - WindowTop(parent) - TopFrameHeight(parent);
    record.rightDistance = WindowRight(parent) - WindowRight(control) - SideFrameWidth(parent);
    record.bottomDistance = WindowBottom(parent) - WindowBottom(control) - SideFrameWidth(parent);
    record.width = WindowWidth(control);
    record.height = WindowHeight(control);
    record.anchorLeft = anchorLeft;
    record.anchorTop = anchorTop;
    record.anchorRight = anchorRight;
    record.anchorBottom = anchorBottom;
    anchorList->push_back(record);

    // A parent with several controls is subclassed once. From its second control on, parentProc is
    // normally LayoutWindowProc itself, which must not be recorded as its own predecessor.
    if (FindParentRecord(parent) != -1)
        return;

    const ParentRecord parentRecord{parent, parentProc};
    win::SetWindowLongA(parent, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&LayoutWindowProc));
    parentList->push_back(parentRecord);
}

int FindParentRecord(win::HWND window)
{
    if (!parentList)
        return -1;
    for (std::size_t index = 0; index < parentList->size(); ++index) {
        if ((*parentList)[index].window == window)
            return static_cast<int>(index) + 1;
    }
    return -1;
}

win::LRESULT LayoutWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    const int position = FindParentRecord(window);
    if (position == -1)
        return 0;
    // Fetched before the pass, because the lists may change or be released while MoveWindow runs
    // handlers, and the message must still be forwarded.
    const auto previousProc = reinterpret_cast<win::WNDPROC>(
        (*parentList)[static_cast<std::size_t>(position) - 1].previousProc);

    if (message == win::WM_SIZE)
        runAnchorPass(window);

    return win::CallWindowProcA(previousProc, window, message, wParam, lParam);
}

// The reference is into the live list: appending may move its elements, and ReleaseAnchoredLayout
// ends it.
const std::vector<AnchorRecord> &AnchorList()
{
    return anchorList ? *anchorList : noAnchors;
}

const std::vector<ParentRecord> &ParentList()
{
    return parentList ? *parentList : noParents;
}

} // namespace tarnivo::layout
