#include "platform/controls/viewslot.h"

#include <QResizeEvent>

namespace tarnivo {

ViewSlot::ViewSlot(ProfileSource profile, QWidget *parent) : QWidget(parent), m_profile(std::move(profile)) { }

void ViewSlot::setAddress(const Text &address)
{
    if (ViewEngine *made = engine())
        made->setAddress(address);
}

void ViewSlot::runCommand(int code)
{
    if (m_engine)
        m_engine->runCommand(code);
}

void ViewSlot::prepare()
{
    if (ViewEngine *made = engine())
        made->prepare();
}

QWidget *ViewSlot::view()
{
    ViewEngine *made = engine();
    return made ? made->widget() : nullptr;
}

void ViewSlot::resizeEvent(QResizeEvent *event)
{
    if (m_engine)
        m_engine->widget()->setGeometry(QRect(QPoint(), event->size()));
    QWidget::resizeEvent(event);
}

ViewEngine *ViewSlot::engine()
{
    if (m_engine)
        return m_engine;
    const WebModule *module = webModule();
    if (!module)
        return nullptr;
    m_engine = module->makeView(this, m_profile);
    QWidget *view = m_engine->widget();
    // The view stands for the control: its name, its accessible name, and the keyboard focus the
    // row gives the control. The slot itself never takes the focus, so Tab goes to the view.
    view->setObjectName(objectName());
    view->setAccessibleName(accessibleName());
    view->setFocusPolicy(focusPolicy());
    view->setGeometry(rect());
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(view);
    view->show();
    return m_engine;
}

} // namespace tarnivo
