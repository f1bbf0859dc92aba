#pragma once
// The main window's handlers and which events they are bound to.

#include "runtime/runtimeservices.h"
#include "ui/enginetabs.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace tarnivo {

// The creation handler: registers the anchored controls, then fills the help panel.
void onMainWindowCreated(RuntimeServices &runtime);

// For the defined tab captions.
std::span<const EventBinding> mainWindowBindings();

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

} // namespace tarnivo
