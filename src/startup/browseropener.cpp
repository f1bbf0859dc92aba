#include "startup/browseropener.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <utility>

namespace tarnivo {

namespace {

// The opener found on the given PATH: the desktop's own, else the browser its variables name, as
// Qt looks for them.
QStringList openerCommand(const QProcessEnvironment &environment)
{
    const QStringList path = environment.value(QStringLiteral("PATH")).split(QDir::listSeparator(), Qt::SkipEmptyParts);
    if (const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"), path); !opener.isEmpty())
        return {opener};
    for (const char *variable : {"DEFAULT_BROWSER", "BROWSER"}) {
        QStringList command = QProcess::splitCommand(environment.value(QString::fromLatin1(variable)));
        if (command.isEmpty())
            continue;
        if (const QString browser = QStandardPaths::findExecutable(command.first(), path); !browser.isEmpty()) {
            command.first() = browser;
            return command;
        }
    }
    return {};
}

} // namespace

BrowserOpener::BrowserOpener(QProcessEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{
    // The program's own start-up notification, which Qt takes out of its environment once read:
    // the browser's window must not end it.
    m_environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
    m_environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
}

void BrowserOpener::openUrl(const QUrl &url)
{
    QStringList command = openerCommand(m_environment);
    if (command.isEmpty())
        return;
    QProcess opener;
    opener.setProgram(command.takeFirst());
    opener.setArguments(command << QString::fromLatin1(url.toEncoded()));
    opener.setProcessEnvironment(m_environment);
    opener.setStandardInputFile(QProcess::nullDevice());
    opener.startDetached();
}

} // namespace tarnivo
