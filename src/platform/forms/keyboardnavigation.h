#pragma once
// The desktop's keys on a window built from a definition, without adding what the definitions
// leave out (no mnemonics, no shortcut keys on menu items): Enter presses a focused button,
// Escape closes a modal window as its frame does, F10 and Alt pressed alone (nothing else pressed,
// clicked or turned meanwhile, the window keeping the focus) make the first menu current,
// and Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp switch the tab control's tab.
//
// It watches the application's key events rather than the window's: a browser view hands its
// keys to Chromium, which never passes Ctrl+Tab back.

#include <QObject>

#include <memory>

class QKeyEvent;
class QMenuBar;
class QWidget;

namespace tarnivo {

class FormUnits;
class MenuBarKeyboardStyle;
class PointerGrabWatch;
class TabControl;

class KeyboardNavigation final : public QObject
{
    Q_OBJECT
public:
    explicit KeyboardNavigation(FormUnits &form);
    ~KeyboardNavigation() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool keyPressed(QWidget *target, QKeyEvent *key);
    void toggleMenuBar();
    bool inMenuBar(QWidget *target) const;
    TabControl *tabControl() const;

    FormUnits &m_form;
    QWidget &m_window;                              // the form's window
    MenuBarKeyboardStyle *m_menuBarStyle = nullptr; // owned by the window
    bool m_altAlone = false;
    quint64 m_altPressTime = 0;
    bool m_togglingMenuBar = false;
    std::unique_ptr<PointerGrabWatch> m_pointerGrabWatch; // removes itself from Qt when deleted
};

// The first control that takes the focus in the window's tab order, shown and enabled; browser
// views are passed over, since typing into an empty view goes nowhere. Null when there is none.
QWidget *firstFocusControl(FormUnits &form);

} // namespace tarnivo
