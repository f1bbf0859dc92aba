#pragma once
// Opens addresses with the desktop's opener (xdg-open): web addresses in the user's default
// browser, mailto: in the mail program, started with the environment the user started the program
// with: what the program sets for its own process (its Chromium flags, its drawing, the shader
// cache off) is not for them. Registered with QDesktopServices for http, https and mailto, so every
// QDesktopServices::openUrl of the program comes here.
//
// What the opener prints stays off the program's terminal. When there is no opener, or it cannot
// open the address (xdg-open finds no browser), the opener says so, in words for the user.

#include <QObject>
#include <QProcessEnvironment>

class QUrl;

namespace tarnivo {

class BrowserOpener final : public QObject
{
    Q_OBJECT
public:
    explicit BrowserOpener(QProcessEnvironment environment, QObject *parent = nullptr);
    // An opener still running (xdg-open waits for a browser it started itself) is ended; what it
    // started goes on.
    ~BrowserOpener() override;

public Q_SLOTS:
    // Starts the opener on the address and returns at once.
    void openUrl(const QUrl &url);

Q_SIGNALS:
    // The address could not be opened; the message says why, in Chinese.
    void openingFailed(const QUrl &url, const QString &message);

private:
    QProcessEnvironment m_environment;
};

} // namespace tarnivo
