#pragma once
// The runtime services of one window built from its definition: what its handlers may read, set
// and call, by unit name, on that window's controls.

#include "runtime/runtimeservices.h"

namespace tarnivo {

class FormUnits;

class WindowServices final : public RuntimeServices
{
public:
    explicit WindowServices(FormUnits &form);

    int intProperty(std::string_view unit, Property property) override;
    Text textProperty(std::string_view unit, Property property) override;
    void setIntProperty(std::string_view unit, Property property, int value) override;
    void setTextProperty(std::string_view unit, Property property, const Text &value) override;
    void setStatusPartText(std::string_view statusBar, int part, const Text &text) override;
    void viewCommand(std::string_view view, ViewCommand command) override;
    void shellOpen(const Text &target) override;
    void showMessage(const Text &title, const Text &text) override;
    win::HWND windowHandle(std::string_view unit) override;
    void showModal(const WindowDefinition &definition, std::span<const EventBinding> bindings) override;
    void destroyWindow() override;

private:
    FormUnits &m_form;
};

} // namespace tarnivo
