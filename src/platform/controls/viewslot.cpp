#include "platform/controls/viewslot.h"

#include <QResizeEvent>

namespace tarnivo {

ViewSlot::ViewSlot(ProfileSource profile, QWidget *parent) : QWidget(parent), m_profile(std::move(profile)) { }

void ViewSlot::setAddress(const Text &address)
{
    if (WebView *made = webView())
        made->setAddress(address);
}

void ViewSlot::runCommand(ViewCommand command)
{
    if (m_webView)
        m_webView->runCommand(command);
}

void ViewSlot::prepare()
{
    if (WebView *made = webView())
        made->prepare();
}

QWidget *ViewSlot::view()
{
    WebView *made = webView();
    return made ? made->widget() : nullptr;
}

void ViewSlot::resizeEvent(QResizeEvent *event)
{
    if (m_webView)
        m_webView->widget()->setGeometry(QRect(QPoint(), event->size()));
    QWidget::resizeEvent(event);
}

WebView *ViewSlot::webView()
{
    if (m_webView)
        return m_webView;
    const WebModule *module = webModule();
    if (!module)
        return nullptr;
    m_webView = module->makeView(this, m_profile);
    QWidget *view = m_webView->widget();
    // The view stands for the control: its name, its accessible name, and the keyboard focus the
    // row gives the control. The slot itself never takes the focus, so Tab goes to the view.
    view->setObjectName(objectName());
    view->setAccessibleName(accessibleName());
    view->setFocusPolicy(focusPolicy());
    view->setGeometry(rect());
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(view);
    view->show();
    return m_webView;
}

} // namespace tarnivo
