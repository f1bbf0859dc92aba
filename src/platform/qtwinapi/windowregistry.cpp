#include "platform/qtwinapi/windowregistry.h"

#include <QEvent>
#include <QHash>
#include <QWindowStateChangeEvent>

#include <cstdint>
#include <unordered_map>

namespace tarnivo::win {

namespace {

// What a window does before anyone subclasses it: Qt has done the work already.
LRESULT initialProcedure(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

struct Registry {
    // Element addresses stay put when the table grows, so a record outlives a nested registration.
    std::unordered_map<std::uintptr_t, WindowRecord> windows;
    QHash<const QWidget *, std::uintptr_t> byWidget;
    std::uintptr_t lastHandle = 0;
};

// Never destroyed: a widget may go after the statics of this file have.
Registry &registry()
{
    static auto *instance = new Registry;
    return *instance;
}

std::uintptr_t valueOf(HWND window)
{
    return reinterpret_cast<std::uintptr_t>(window);
}

// Turns the Qt events of one registered window into WM_SIZE.
class SizeWatcher final : public QObject
{
public:
    SizeWatcher(HWND window, QObject *parent) : QObject(parent), m_window(window) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const WindowRecord *record = FindWindowRecord(m_window);
        if (!record)
            return false;
        if (event->type() == QEvent::Resize && watched == record->client) {
            DeliverSize(m_window);
        } else if (event->type() == QEvent::WindowStateChange && watched == record->frame) {
            // Minimizing and restoring keep Qt's client size, but the client area the window
            // functions report goes empty and comes back. The event's old state is not to be
            // trusted (on Wayland it may already read as restored), so the record keeps its own.
            const bool minimized = record->frame->isMinimized();
            if (minimized != m_minimized) {
                m_minimized = minimized;
                DeliverSize(m_window, minimized ? SizeDelivery::Always : SizeDelivery::IfChanged);
            }
        }
        return false;
    }

private:
    HWND m_window;
    bool m_minimized = false;
};

void forget(std::uintptr_t value, const QWidget *frame, const QWidget *client)
{
    Registry &table = registry();
    table.windows.erase(value);
    for (const QWidget *widget : {frame, client}) {
        const auto found = table.byWidget.constFind(widget);
        if (found != table.byWidget.cend() && found.value() == value)
            table.byWidget.erase(found);
    }
}

} // namespace

HWND RegisterWindow(QWidget *frame, QWidget *client)
{
    if (!frame)
        return nullptr;
    if (!client)
        client = frame;
    if (const HWND known = HandleOf(frame); known && FrameOf(known) == frame)
        return known;

    Registry &table = registry();
    const std::uintptr_t value = ++table.lastHandle;
    const auto window = reinterpret_cast<HWND>(value);
    WindowRecord &record = table.windows[value];
    record.frame = frame;
    record.client = client;
    record.procedure = &initialProcedure;
    record.deliveredSize = client->size();
    table.byWidget.insert(frame, value);
    table.byWidget.insert(client, value);

    auto *watcher = new SizeWatcher(window, frame);
    client->installEventFilter(watcher);
    if (frame != client && frame->isWindow())
        frame->installEventFilter(watcher);
    QObject::connect(frame, &QObject::destroyed, [value, frame, client] { forget(value, frame, client); });
    return window;
}

HWND HandleOf(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    const Registry &table = registry();
    const auto found = table.byWidget.constFind(widget);
    if (found == table.byWidget.cend())
        return nullptr;
    const auto window = reinterpret_cast<HWND>(found.value());
    const WindowRecord *record = FindWindowRecord(window);
    if (!record || (record->frame.data() != widget && record->client.data() != widget))
        return nullptr;
    return window;
}

QWidget *FrameOf(HWND window)
{
    const WindowRecord *record = FindWindowRecord(window);
    return record ? record->frame.data() : nullptr;
}

QWidget *ClientOf(HWND window)
{
    const WindowRecord *record = FindWindowRecord(window);
    return record ? record->client.data() : nullptr;
}

WindowRecord *FindWindowRecord(HWND window)
{
    Registry &table = registry();
    const auto found = table.windows.find(valueOf(window));
    if (found == table.windows.end() || !found->second.frame)
        return nullptr;
    return &found->second;
}

QSize ClientSizeOf(const WindowRecord &record)
{
    if (!record.client)
        return {};
    if (record.frame && record.frame->isWindow() && record.frame->isMinimized())
        return QSize(0, 0);
    return record.client->size();
}

void DeliverSize(HWND window, SizeDelivery delivery)
{
    WindowRecord *record = FindWindowRecord(window);
    if (!record || !record->client)
        return;
    const QSize size = ClientSizeOf(*record);
    if (delivery == SizeDelivery::IfChanged && size == record->deliveredSize)
        return;
    record->deliveredSize = size;

    WPARAM kind = SIZE_RESTORED;
    if (record->frame->isWindow()) {
        if (record->frame->isMinimized())
            kind = SIZE_MINIMIZED;
        else if (record->frame->isMaximized())
            kind = SIZE_MAXIMIZED;
    }
    // The procedure may register, move or destroy windows: the record is not touched after it.
    if (const WNDPROC procedure = record->procedure)
        procedure(window, WM_SIZE, kind, MakeSizeParam(size.width(), size.height()));
}

} // namespace tarnivo::win
