#include "startup/browseropener.h"

#include <QDir>
#include <QFileInfo>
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

QString shownAddress(const QUrl &url)
{
    return QString::fromLatin1(url.toEncoded());
}

// What would open the address: the default browser, or for a mailto: address the mail program.
QString handlerName(const QUrl &url)
{
    if (url.scheme() == QLatin1String("mailto"))
        return QStringLiteral("邮件程序");
    return QStringLiteral("浏览器");
}

QString cannotStartMessage(const QUrl &url, const QString &program)
{
    return QStringLiteral("无法打开“%1”：打开网址的程序 %2 无法启动。").arg(shownAddress(url), program);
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

BrowserOpener::~BrowserOpener()
{
    for (QProcess *opener : findChildren<QProcess *>(QString(), Qt::FindDirectChildrenOnly)) {
        disconnect(opener, nullptr, this, nullptr);
        if (opener->state() != QProcess::NotRunning) {
            opener->kill();
            opener->waitForFinished();
        }
    }
}

void BrowserOpener::openUrl(const QUrl &url)
{
    QStringList command = openerCommand(m_environment);
    if (command.isEmpty()) {
        Q_EMIT openingFailed(url,
                             QStringLiteral("无法打开“%1”：找不到打开网址的程序 xdg-open（在软件包 xdg-utils 里）。")
                                 .arg(shownAddress(url)));
        return;
    }
    const QString program = command.takeFirst();
    command << QString::fromLatin1(url.toEncoded());
    // xdg-open's own complaints ("Couldn't find a suitable web browser!") are not for the
    // terminal: the user is told in the program's words.
    const auto setUp = [&](QProcess &process) {
        process.setProgram(program);
        process.setArguments(command);
        process.setProcessEnvironment(m_environment);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    };
    // A browser the user's variables name runs for as long as it is open: it is started on its own.
    if (QFileInfo(program).fileName() != QLatin1String("xdg-open")) {
        QProcess browser;
        setUp(browser);
        if (!browser.startDetached())
            Q_EMIT openingFailed(url, cannotStartMessage(url, program));
        return;
    }
    // xdg-open tells by its exit code whether it found something to open the address with.
    auto *opener = new QProcess(this);
    setUp(*opener);
    connect(opener, &QProcess::finished, this, [this, opener, url](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            Q_EMIT openingFailed(url,
                                 QStringLiteral("无法打开“%1”：桌面没有找到能打开它的%2。请设置默认%2。")
                                     .arg(shownAddress(url), handlerName(url)));
    });
    connect(opener, &QProcess::errorOccurred, this, [this, opener, url](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        opener->deleteLater();
        Q_EMIT openingFailed(url, cannotStartMessage(url, opener->program()));
    });
    opener->start();
}

} // namespace tarnivo
