/*
 * Pins each status bar lying directly on the area to its bottom edge, on resizing and when
 * FormWindow asks after building controls, since ControlFactory gives bars their row's geometry
 * first.
 */
#include "platform/forms/clientarea.h"

#include "platform/controls/statusbar.h"

namespace tarnivo {

ClientArea::ClientArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("clientArea"));
}

void ClientArea::dockStatusBars()
{
    for (QObject *child : children()) {
        if (auto *bar = qobject_cast<StatusBar *>(child))
            bar->setGeometry(0, height() - StatusBar::kHeight, width(), StatusBar::kHeight);
    }
}

void ClientArea::resizeEvent(QResizeEvent *)
{
    dockStatusBars();
}

} // namespace tarnivo
