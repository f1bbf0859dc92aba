#pragma once
// The page of a browser view. A page never opens a window of ours: a link with a target or a
// window.open() call goes to the system's default web browser instead, if it is for a web address.
// A page gets no say over the program either: its alert(), confirm() and prompt() show nothing
// (as if dismissed), and every permission it asks for (notifications, camera, microphone,
// location, screen, files, protocol handlers, storage) is denied.

#include <QWebEnginePage>

namespace tarnivo {

class BrowserPage final : public QWebEnginePage
{
    Q_OBJECT
public:
    BrowserPage(QWebEngineProfile *profile, QObject *parent);

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &message) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &message) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &message, const QString &defaultValue,
                          QString *result) override;
    // An upload field asks with Qt's own dialog, which keeps no history.
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
};

} // namespace tarnivo
