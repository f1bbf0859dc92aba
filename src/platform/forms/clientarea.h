#pragma once
// The client area of a window built from its definition: the region below the menu bar that holds
// the controls. It docks the window's status bars to its bottom edge at full width.

#include <QWidget>

namespace tarnivo {

class ClientArea final : public QWidget
{
    Q_OBJECT
public:
    explicit ClientArea(QWidget *parent = nullptr);

    void dockStatusBars();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace tarnivo
