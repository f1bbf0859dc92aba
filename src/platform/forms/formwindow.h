#pragma once
// A window built from its window definition: a menu bar, and below it the client area holding
// every control at its fixed place, in the definition's stacking order. The window's handlers
// reach it through its runtime services. It makes the parts that serve it (its runtime services,
// event binder and keyboard navigation) and gives them its units as FormUnits.

#include "platform/forms/controlfactory.h"
#include "platform/forms/formunits.h"
#include "platform/forms/windowservices.h"
#include "runtime/runtimeservices.h"

#include <QWidget>

#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class QAction;
class QMenuBar;
class QTimer;

namespace tarnivo {

class ClientArea;

class FormWindow final : public QWidget, public FormUnits
{
    Q_OBJECT
public:
    // `profile` serves the window's browser views; a window without views may pass an empty one.
    FormWindow(const WindowDefinition &definition, std::span<const EventBinding> bindings, ProfileSource profile,
               QWidget *parent = nullptr);
    ~FormWindow() override;

    // Runs the handler bound to the window's creation; the window's runtime calls it once.
    void runCreationHandler();

    RuntimeServices &services() { return m_services; }
    const WindowDefinition &definition() const { return m_definition; }
    const ProfileSource &profileSource() const { return m_profile; }
    QWidget &windowWidget() override { return *this; }
    QWidget *clientArea() const override;
    QMenuBar *menuBar() const override { return m_menuBar; }
    QWidget *control(std::string_view name) const override;
    QTimer *timer(std::string_view name) const override;
    // A menu item by its menu's caption and its own.
    QAction *menuItem(std::string_view menu, std::string_view item) const;
    // The same, named "menu/item".
    QAction *menuItem(std::string_view path) const override;
    FormUnit *unit(std::string_view name) override;
    const FormUnit *unit(std::string_view name) const override;
    win::HWND handle() const override { return m_handle; }
    void runModal(const WindowDefinition &definition, std::span<const EventBinding> bindings) override;
    // The bindings that named a unit or menu item the definition does not have: none for a sound
    // pair of tables (a debug build stops at such a binding).
    const std::vector<std::string> &unboundEvents() const { return m_unboundEvents; }

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildMenus();
    void buildControls();
    void labelEditBoxes();
    void placeMenuAndClient();

    const WindowDefinition &m_definition;
    ProfileSource m_profile;
    WindowServices m_services{*this};
    QMenuBar *m_menuBar = nullptr;
    ClientArea *m_client = nullptr;
    win::HWND m_handle = nullptr;
    Handler m_onCreate = nullptr;
    bool m_focusGiven = false;
    std::unordered_map<std::string, FormUnit> m_units;
    std::unordered_map<std::string, QAction *> m_menuItems;
    std::vector<std::string> m_unboundEvents;
};

} // namespace tarnivo
