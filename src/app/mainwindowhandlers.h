#pragma once
// The main window's handlers and which events they are bound to, and the window as start-up
// makes it: its definition and bindings with the engines' captions.

#include "runtime/runtimeservices.h"
#include "search/engines.h"
#include "ui/enginetabs.h"
#include "ui/mainwindowdefinition.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace tarnivo {

// The creation handler: registers the anchored controls, then fills the help panel.
void onMainWindowCreated(RuntimeServices &runtime);

// For a main window whose 页面 items have these captions (UTF-8, tabs 0 .. 8): the bindings name
// the items by their captions. It holds the names, so it must outlive the window bound with it.
class MainWindowBindings final
{
public:
    explicit MainWindowBindings(const std::array<std::string, ui::kEngineCount> &pageCaptions);

    MainWindowBindings(const MainWindowBindings &) = delete;
    MainWindowBindings &operator=(const MainWindowBindings &) = delete;

    std::span<const EventBinding> bindings() const { return m_bindings; }

private:
    std::array<std::string, ui::kEngineCount> m_pageItemNames;
    std::vector<EventBinding> m_bindings;
};

// The main window's definition and bindings with the captions of these engines. A window keeps a
// reference to both, so they must outlive it.
struct MainWindowMaking {
    explicit MainWindowMaking(const search::Engines &engines)
        : definition(search::captionsOf(engines)), bindings(search::captionsOf(engines))
    { }
    MainWindowDefinition definition;
    MainWindowBindings bindings;
};

} // namespace tarnivo
