#pragma once
// The page of a browser view. A page never opens a window of ours: a link with a target or a
// window.open() call goes to the system's default web browser instead, if it is for a web address.

#include <QWebEnginePage>

namespace tarnivo {

class BrowserPage final : public QWebEnginePage
{
    Q_OBJECT
public:
    BrowserPage(QWebEngineProfile *profile, QObject *parent);

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;
};

} // namespace tarnivo
