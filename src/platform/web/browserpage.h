#pragma once
// The page of a browser view. A page never opens a window of ours: a link with a target or a
// window.open() call goes to the system's default web browser instead, if it is for a web address.
// A page gets no say over the program either: its alert(), confirm() and prompt() show nothing
// (as if dismissed), and every permission it asks for (notifications, camera, microphone,
// location, screen, files, protocol handlers, storage) is denied.
//
// What a page may do only for the user (open a window, start a download, follow a mailto: link)
// it may do once for each click or key of the user's in its view, shortly after it. No other
// address than a web address ever leaves for the desktop, and a mailto: link only once the user
// said yes. A server or proxy that asks who the user is gets the name and password the user types.

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QWebEnginePage>

namespace tarnivo {

class BrowserPage final : public QWebEnginePage
{
    Q_OBJECT
public:
    BrowserPage(QWebEngineProfile *profile, QObject *parent);

    // The user pressed a mouse button or a key in the page's view.
    void noteUserAction();
    // Whether the user acted in the view just now; a page's use of that action uses it up.
    bool takeUserAction();
    // Whether a download of `url` may start: the user's own action, a link the user followed
    // that turned into a download (through a server's redirects too), or the page's own save.
    // The program's own navigation never counts.
    bool takeUserDownload(const QUrl &url);
    // Saving the page is the user's own request. What the web engine cannot save as a document (a
    // picture shown by itself) it downloads from the page's address instead.
    void triggerAction(WebAction action, bool checked = false) override;
    // The page's own save came as a save of the page: it is no longer waited for as a download.
    void noteSaveStarted() { m_saveAsked.clear(); }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &message) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &message) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &message, const QString &defaultValue,
                          QString *result) override;
    // An upload field asks with Qt's own dialog, which keeps no history.
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;

private:
    void askBeforeOpening(const QUrl &url);

    QElapsedTimer m_userAction;             // since the user's last action in the view; invalid once used
    bool m_followedLink = false;            // the main frame is loading a link the user clicked
    QUrl m_saveAsked;                       // the address the user asked to save, until it starts
    QPointer<QWebEnginePage> m_blankWindow; // the one new window still waiting for its address
    quint64 m_credentialsGiven = 0;         // the proxy answer last given to this page
    QSet<QString> m_refusedHosts;           // servers the user would not answer, until the next address
};

} // namespace tarnivo
