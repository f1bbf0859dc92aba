#include "platform/forms/eventbinder.h"

#include "platform/forms/formunits.h"

#include <QAction>
#include <QPushButton>
#include <QTimer>

namespace tarnivo {

EventBinder::Result EventBinder::bind(FormUnits &form, std::span<const EventBinding> bindings,
                                      RuntimeServices &services)
{
    QWidget *window = &form.windowWidget(); // the connections go with it
    Result result;
    for (const EventBinding &binding : bindings) {
        const Handler handler = binding.handler;
        const auto run = [&services, handler] { handler(services); };
        bool bound = true;
        switch (binding.event) {
        case Event::Create: result.onCreate = handler; break;
        case Event::Click:
            if (auto *button = qobject_cast<QPushButton *>(form.control(binding.unit)))
                QObject::connect(button, &QPushButton::clicked, window, run);
            else
                bound = false;
            break;
        case Event::Tick:
            if (QTimer *ticker = form.timer(binding.unit))
                QObject::connect(ticker, &QTimer::timeout, window, run);
            else
                bound = false;
            break;
        case Event::Select:
            if (QAction *item = form.menuItem(binding.unit))
                QObject::connect(item, &QAction::triggered, window, run);
            else
                bound = false;
            break;
        }
        if (!bound)
            result.unbound.emplace_back(binding.unit);
    }
    return result;
}

} // namespace tarnivo
