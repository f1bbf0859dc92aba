/*
 * Builds the start-up window tree on the fake and registers its controls with the layout. The
 * constructor resets the fake, which invalidates the handles of an earlier tree, so a test uses
 * one tree at a time. Registration is a separate call and needs the layout started first; tests
 * can change a window's procedure in between.
 */
#include "mainwindowtree.h"

#include "layout/anchoredlayout.h"
#include "ui/mainwindowanchors.h"

namespace tarnivo::testing {

MainWindowTree::MainWindowTree()
{
    fake::Reset();
    const win::HWND window = fake::CreateWindow(kMainWindow, nullptr, 100, 50, 565, 504, {4, 50, 4, 4});
    m_windows[kMainWindow] = window;
    // Created before the views, which need its handle as their parent.
    const win::HWND tabs = fake::CreateWindow("选择夹1", window, 4, 131, 550, 305);
    m_windows["选择夹1"] = tabs;
    for (const char *view : kEngineViews)
        m_windows[view] = fake::CreateWindow(view, tabs, 2, 24, 545, 275);
    m_windows["广告"] = fake::CreateWindow("广告", window, 0, 1, 576, 111);
    m_windows["编辑框1"] = fake::CreateWindow("编辑框1", window, 64, 103, 344, 20);
    m_windows["按钮1"] = fake::CreateWindow("按钮1", window, 496, 101, 56, 24);
    m_windows["按钮2"] = fake::CreateWindow("按钮2", window, 424, 101, 56, 24);
    m_windows["超级链接框1"] = fake::CreateWindow("超级链接框1", window, 304, 105, 104, 15);
}

void MainWindowTree::registerControls() const
{
    for (const ui::AnchorRegistration &row : ui::mainWindowAnchors())
        layout::AnchorControl((*this)[std::string(row.control)], row.anchorLeft, row.anchorTop, row.anchorRight,
                              row.anchorBottom);
}

} // namespace tarnivo::testing
