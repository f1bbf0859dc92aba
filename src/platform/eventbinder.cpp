/*
 * Turns a binding table into Qt signal connections that call each handler with the same services,
 * and hands the creation handler back instead of connecting it.
 */
#include "eventbinder.h"

#include "formwindow.h"

#include <QAction>
#include <QPushButton>
#include <QTimer>

namespace tarnivo {

Handler EventBinder::bind(FormWindow &window, std::span<const EventBinding> bindings, RuntimeServices &services)
{
    // With several creation bindings in the table, the last one wins.
    Handler onCreate = nullptr;
    for (const EventBinding &binding : bindings) {
        const Handler handler = binding.handler;
        // The services are captured by reference, so they must outlive the connections, which end
        // when the window, their context object, is destroyed.
        const auto run = [&services, handler] { handler(services); };
        switch (binding.event) {
        case Event::Create:
            onCreate = handler;
            break;
        case Event::Click:
            if (auto *button = qobject_cast<QPushButton *>(window.control(binding.unit)))
                QObject::connect(button, &QPushButton::clicked, &window, run);
            break;
        case Event::Tick:
            if (QTimer *ticker = window.timer(binding.unit))
                QObject::connect(ticker, &QTimer::timeout, &window, run);
            break;
        case Event::Select:
            if (QAction *item = window.menuItem(binding.unit))
                QObject::connect(item, &QAction::triggered, &window, run);
            break;
        }
    }
    return onCreate;
}

} // namespace tarnivo
