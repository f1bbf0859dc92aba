#include "platform/forms/windowservices.h"

#include "platform/controls/statusbar.h"
#include "platform/controls/tabcontrol.h"
#include "platform/controls/viewslot.h"
#include "platform/forms/controlfactory.h"
#include "platform/forms/formunits.h"
#include "platform/forms/labeltext.h"
#include "runtime/viewaddress.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

namespace tarnivo {

namespace {

// The tab control whose page holds `widget`, if any: such a control is on screen only while its
// page is current, so its own shown state lives with the tab control.
TabControl *pageOwner(QWidget *widget)
{
    // A tab control as parent is not enough: holds() must also confirm the widget, and otherwise
    // the widget's own visibility flag is used.
    auto *tabs = widget ? qobject_cast<TabControl *>(widget->parentWidget()) : nullptr;
    return tabs && tabs->holds(widget) ? tabs : nullptr;
}

} // namespace

WindowServices::WindowServices(FormUnits &form) : m_form(form) { }

int WindowServices::intProperty(std::string_view name, Property property)
{
    QWidget &window = m_form.windowWidget();
    QWidget *widget = name.empty() ? &window : m_form.control(name);
    switch (property) {
    case Property::CurrentTab:
        if (auto *tabs = qobject_cast<TabControl *>(widget))
            return tabs->currentIndex();
        return 0;
    case Property::Visible:
        if (auto *tabs = pageOwner(widget))
            return tabs->isShown(widget);
        return widget && (widget == &window ? window.isVisible() : !widget->isHidden());
    case Property::Disabled: return widget && !widget->isEnabled();
    case Property::Period:
        if (QTimer *ticker = m_form.timer(name))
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
        if (auto *edit = qobject_cast<QLineEdit *>(m_form.control(name)))
            return toText(edit->text());
        return {};
    case Property::Caption:
        if (const FormUnit *found = m_form.unit(name))
            return found->caption;
        return {};
    case Property::Address:
        if (auto *view = qobject_cast<ViewSlot *>(m_form.control(name)))
            return view->address();
        return {};
    default: return {};
    }
}

void WindowServices::setIntProperty(std::string_view name, Property property, int value)
{
    QWidget &window = m_form.windowWidget();
    QWidget *widget = name.empty() ? &window : m_form.control(name);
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
        if (QTimer *ticker = m_form.timer(name)) {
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
        if (auto *edit = qobject_cast<QLineEdit *>(m_form.control(name)))
            edit->setText(fromText(value));
        break;
    case Property::Caption:
        if (FormUnit *found = m_form.unit(name)) {
            found->caption = value;
            if (auto *label = qobject_cast<QLabel *>(found->widget))
                setLabelText(label, displayText(value));
        }
        break;
    case Property::Address:
        if (auto *view = qobject_cast<ViewSlot *>(m_form.control(name)))
            view->setAddress(value);
        break;
    default: break;
    }
}

void WindowServices::setStatusPartText(std::string_view name, int part, const Text &text)
{
    if (auto *bar = qobject_cast<StatusBar *>(m_form.control(name)))
        bar->setPartText(part, fromText(text));
}

void WindowServices::viewCommand(std::string_view name, ViewCommand command)
{
    if (auto *view = qobject_cast<ViewSlot *>(m_form.control(name)))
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
    QMessageBox box(QMessageBox::Information, fromText(title), displayText(text), QMessageBox::Ok,
                    &m_form.windowWidget());
    box.exec();
}

win::HWND WindowServices::windowHandle(std::string_view name)
{
    if (name.empty())
        return m_form.handle();
    const FormUnit *found = m_form.unit(name);
    return found ? found->handle : nullptr;
}

void WindowServices::showModal(const WindowDefinition &definition, std::span<const EventBinding> bindings)
{
    m_form.runModal(definition, bindings);
}

void WindowServices::destroyWindow()
{
    // As closing by the frame: a modal window deletes itself on close; the start window belongs to
    // the runtime, which ends the message loop when it closes and destroys it on the way out.
    m_form.windowWidget().close();
}

} // namespace tarnivo
