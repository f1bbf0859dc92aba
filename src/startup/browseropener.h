#pragma once
// Opens addresses with the desktop's opener (xdg-open): web addresses in the user's default
// browser, mailto: in the mail program, started with the environment the user started the program
// with: what the program sets for its own process (its Chromium flags, its drawing, the shader
// cache off) is not for them. Registered with QDesktopServices for http, https and mailto, so every
// QDesktopServices::openUrl of the program comes here.

#include <QObject>
#include <QProcessEnvironment>

class QUrl;

namespace tarnivo {

class BrowserOpener final : public QObject
{
    Q_OBJECT
public:
    explicit BrowserOpener(QProcessEnvironment environment, QObject *parent = nullptr);

public Q_SLOTS:
    // Starts the opener on the address and returns at once; nothing where the machine has none.
    void openUrl(const QUrl &url);

private:
    QProcessEnvironment m_environment;
};

} // namespace tarnivo
