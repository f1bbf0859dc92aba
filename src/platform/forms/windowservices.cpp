#include "platform/forms/windowservices.h"

#include "platform/controls/statusbar.h"
#include "platform/controls/tabcontrol.h"
#include "platform/controls/viewslot.h"
#include "platform/forms/formwindow.h"
#include "platform/forms/labeltext.h"
#include "runtime/viewaddress.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace tarnivo {

namespace {

// The tab control whose page holds `widget`, if any: such a control is on screen only while its
// page is current, so its own shown state lives with the tab control.
TabControl *pageOwner(QWidget *widget)
{
    auto *tabs = widget ? qobject_cast<TabControl *>(widget->parentWidget()) : nullptr;
    return tabs && tabs->holds(widget) ? tabs : nullptr;
}

} // namespace

WindowServices::WindowServices(FormWindow &window) : m_window(window) { }

int WindowServices::intProperty(std::string_view name, Property property)
{
    QWidget *widget = name.empty() ? &m_window : m_window.control(name);
    switch (property) {
    case Property::CurrentTab:
        if (auto *tabs = qobject_cast<TabControl *>(widget))
            return tabs->currentIndex();
        return 0;
    case Property::Visible:
        if (auto *tabs = pageOwner(widget))
            return tabs->isShown(widget);
        return widget && (widget == &m_window ? m_window.isVisible() : !widget->isHidden());
    case Property::Disabled: return widget && !widget->isEnabled();
    case Property::Period:
        if (QTimer *ticker = m_window.timer(name))
            return ticker->isActive() ? ticker->interval() : 0;
        return 0;
    case Property::Content:
    case Property::Address:
    case Property::Caption: return 0;
    }
    return 0;
}

Text WindowServices::textProperty(std::string_view name, Property property)
{
    switch (property) {
    case Property::Content:
        if (auto *edit = qobject_cast<QLineEdit *>(m_window.control(name)))
            return toText(edit->text());
        return {};
    case Property::Caption:
        if (const FormUnit *found = m_window.unit(name))
            return found->caption;
        return {};
    case Property::Address:
        if (auto *view = qobject_cast<ViewSlot *>(m_window.control(name)))
            return view->address();
        return {};
    default: return {};
    }
}

void WindowServices::setIntProperty(std::string_view name, Property property, int value)
{
    QWidget *widget = name.empty() ? &m_window : m_window.control(name);
    switch (property) {
    case Property::CurrentTab:
        if (auto *tabs = qobject_cast<TabControl *>(widget))
            tabs->setCurrentIndex(value);
        break;
    case Property::Visible:
        if (auto *tabs = pageOwner(widget))
            tabs->setShown(widget, value != 0);
        else if (widget)
            widget->setVisible(value != 0);
        break;
    case Property::Disabled:
        if (widget)
            widget->setEnabled(value == 0);
        break;
    case Property::Period:
        if (QTimer *ticker = m_window.timer(name)) {
            if (value > 0)
                ticker->start(value);
            else
                ticker->stop();
        }
        break;
    default: break;
    }
}

void WindowServices::setTextProperty(std::string_view name, Property property, const Text &value)
{
    switch (property) {
    case Property::Content:
        if (auto *edit = qobject_cast<QLineEdit *>(m_window.control(name)))
            edit->setText(fromText(value));
        break;
    case Property::Caption:
        if (FormUnit *found = m_window.unit(name)) {
            found->caption = value;
            if (auto *label = qobject_cast<QLabel *>(found->widget))
                setLabelText(label, displayText(value));
        }
        break;
    case Property::Address:
        if (auto *view = qobject_cast<ViewSlot *>(m_window.control(name)))
            view->setAddress(value);
        break;
    default: break;
    }
}

void WindowServices::setStatusPartText(std::string_view name, int part, const Text &text)
{
    if (auto *bar = qobject_cast<StatusBar *>(m_window.control(name)))
        bar->setPartText(part, fromText(text));
}

void WindowServices::viewCommand(std::string_view name, ViewCommand command)
{
    if (auto *view = qobject_cast<ViewSlot *>(m_window.control(name)))
        view->runCommand(command);
}

void WindowServices::shellOpen(const Text &target)
{
    const QUrl url = QUrl::fromEncoded(target, QUrl::StrictMode);
    if (isWebAddress(url))
        QDesktopServices::openUrl(url);
}

void WindowServices::showMessage(const Text &title, const Text &text)
{
    QMessageBox box(QMessageBox::Information, fromText(title), displayText(text), QMessageBox::Ok, &m_window);
    box.exec();
}

win::HWND WindowServices::windowHandle(std::string_view name)
{
    if (name.empty())
        return m_window.handle();
    const FormUnit *found = m_window.unit(name);
    return found ? found->handle : nullptr;
}

void WindowServices::showModal(const WindowDefinition &definition, std::span<const EventBinding> bindings)
{
    // No owner: the window stands on its own, and blocks every other window of the program.
    QPointer<FormWindow> window = new FormWindow(definition, bindings, m_window.profileSource());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    window->runCreationHandler();
    if (window)
        loop.exec();
    delete window.data(); // still there only when the program is ending
}

void WindowServices::destroyWindow()
{
    // As closing by the frame: a modal window deletes itself on close; the start window belongs to
    // the runtime, which ends the message loop when it closes and destroys it on the way out.
    m_window.close();
}

} // namespace tarnivo
