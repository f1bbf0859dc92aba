#pragma once
// A window built from its window definition: a menu bar, and below it the client area holding
// every control at its fixed place, in the definition's stacking order. The window serves its
// handlers through RuntimeServices.

#include "browserview.h"
#include "runtimeservices.h"

#include <QWidget>

#include <span>
#include <string>
#include <unordered_map>

class QAction;
class QMenuBar;
class QTimer;
class QWebEngineProfile;

namespace tarnivo {

class StatusBar;

class FormWindow final : public QWidget, public RuntimeServices
{
    Q_OBJECT
public:
    // `profile` serves the window's browser views; a window without views may pass an empty one.
    FormWindow(const WindowDefinition &definition, std::span<const EventBinding> bindings,
               ProfileSource profile, QWidget *parent = nullptr);
    ~FormWindow() override;

    // Runs the handler bound to the window's creation; the window's runtime calls it once.
    void runCreationHandler();

    const WindowDefinition &definition() const { return m_definition; }
    QWidget *clientArea() const { return m_client; }
    QMenuBar *menuBar() const { return m_menuBar; }
    QWidget *control(std::string_view name) const;
    QTimer *timer(std::string_view name) const;
    QAction *menuItem(std::string_view menu, std::string_view item) const;
    win::HWND handle() const { return m_handle; }

    // RuntimeServices
    int intProperty(std::string_view unit, Property property) override;
    Text textProperty(std::string_view unit, Property property) override;
    void setIntProperty(std::string_view unit, Property property, int value) override;
    void setTextProperty(std::string_view unit, Property property, const Text &value) override;
    void setStatusPartText(std::string_view statusBar, int part, const Text &text) override;
    void viewCommand(std::string_view view, int code) override;
    void shellOpen(const Text &target) override;
    void showMessage(const Text &title, const Text &text) override;
    win::HWND windowHandle(std::string_view unit) override;
    void showModal(const WindowDefinition &definition, std::span<const EventBinding> bindings) override;
    void destroyWindow() override;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Unit {
        ControlKind kind = ControlKind::Label;
        QWidget *widget = nullptr;
        QTimer *timer = nullptr;
        win::HWND handle = nullptr;
        Text caption;  // a label's caption as it was set, line breaks and all
    };

    void buildMenus();
    void buildControls();
    QWidget *createControl(const ControlDefinition &row);
    void bindEvents(std::span<const EventBinding> bindings);
    void placeMenuAndClient();
    Unit *unit(std::string_view name);
    const Unit *unit(std::string_view name) const;

    const WindowDefinition &m_definition;
    ProfileSource m_profile;
    QMenuBar *m_menuBar = nullptr;
    QWidget *m_client = nullptr;
    win::HWND m_handle = nullptr;
    Handler m_onCreate = nullptr;
    std::unordered_map<std::string, Unit> m_units;
    std::unordered_map<std::string, QAction *> m_menuItems;
};

} // namespace tarnivo
