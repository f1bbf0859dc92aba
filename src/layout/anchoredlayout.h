#pragma once
// The anchored layout keeps controls at fixed distances from chosen edges of their parent's
// client area while the parent is resized.
//
//   AnchorControl        measures a control against its parent, appends an anchor record and, the
//                        first time a parent is seen, a parent record, and subclasses that parent
//   resize of a parent -> its window procedure, now LayoutWindowProc
//                     -> the anchor pass over the anchor list (a working copy of each record of
//                        that parent, the parent's client size read anew at every formula)
//                     -> MoveWindow for each of its controls; a control that is itself a parent
//                        gets its own WM_SIZE inside that call, so passes nest parent before child
//                     -> the message goes on to the parent's previous procedure
//
// Both lists exist from StartAnchoredLayout() to ReleaseAnchoredLayout(). Records are appended
// and never changed. Everything runs on the thread that owns the windows.

#include "winapi/windowfunctions.h"

#include <cstdint>
#include <vector>

namespace tarnivo::layout {

// One registration. Distances are from the parent's client edges to the control's outer edges;
// they may be negative. A nonzero flag keeps the distance to that edge.
struct AnchorRecord {
    win::HWND parent = nullptr;
    win::HWND control = nullptr;
    std::int32_t leftDistance = 0;
    std::int32_t topDistance = 0;
    std::int32_t rightDistance = 0;
    std::int32_t bottomDistance = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t anchorLeft = 0;
    std::int32_t anchorTop = 0;
    std::int32_t anchorRight = 0;
    std::int32_t anchorBottom = 0;

    friend bool operator==(const AnchorRecord &, const AnchorRecord &) = default;
};

// One subclassed parent and the procedure it had before; every message goes on to that one.
struct ParentRecord {
    win::HWND window = nullptr;
    win::LONG_PTR previousProc = 0;

    friend bool operator==(const ParentRecord &, const ParentRecord &) = default;
};

// Creates both lists, empty. Calling it again starts over with empty lists.
void StartAnchoredLayout();
// Frees both lists. Subclassed windows keep LayoutWindowProc; a message reaching it afterwards is
// answered with 0 and nothing else.
void ReleaseAnchoredLayout();

// Registers one control; moves nothing. Without lists (before start, after release) it does
// nothing at all.
void AnchorControl(win::HWND control, std::int32_t anchorLeft, std::int32_t anchorTop, std::int32_t anchorRight,
                   std::int32_t anchorBottom);

// Position, counted from 1, of the first parent record for window; -1 when there is none.
int FindParentRecord(win::HWND window);

// The window procedure of every subclassed parent. Runs the anchor pass on WM_SIZE, whatever
// wParam says, then forwards every message to the previous procedure and returns its result.
// For a window without a parent record there is nowhere to forward to: it returns 0.
win::LRESULT LayoutWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// The lists as they stand, for reading; empty when not started or released.
const std::vector<AnchorRecord> &AnchorList();
const std::vector<ParentRecord> &ParentList();

} // namespace tarnivo::layout
