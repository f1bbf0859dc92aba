#include "webprofile.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace tarnivo {

namespace {

WebProfile::SaveLocationPrompt &savePrompt()
{
    static WebProfile::SaveLocationPrompt prompt;
    return prompt;
}

QString askWithDialog(const QString &suggestedPath, bool wholePage)
{
    const QString filter = wholePage ? QObject::tr("Web page, complete (*.html *.htm)") : QString();
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), QObject::tr("Save As"), suggestedPath, filter);
}

} // namespace

WebProfile::WebProfile()
    : m_profile(new QWebEngineProfile(this))  // no storage name: off the record
{
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, &WebProfile::onDownloadRequested);
}

WebProfile::~WebProfile()
{
    delete m_profile;
}

QByteArray WebProfile::chromiumFlags()
{
    return {};
}

void WebProfile::setSaveLocationPrompt(SaveLocationPrompt prompt)
{
    savePrompt() = std::move(prompt);
}

void WebProfile::onDownloadRequested(QWebEngineDownloadRequest *download)
{
    const bool wholePage = download->isSavePageDownload();
    QString name = download->downloadFileName();
    if (wholePage) {
        QString title = download->page() ? download->page()->title() : QString();
        title.replace(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|\x00-\x1f])")), QStringLiteral("_"));
        title = title.trimmed();
        if (!title.isEmpty())
            name = title + QStringLiteral(".html");
        download->setSavePageFormat(QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
    }
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    const QString suggested = QDir(folder).filePath(name);

    const QString chosen = savePrompt() ? savePrompt()(suggested, wholePage) : askWithDialog(suggested, wholePage);
    // Qt drops a request that is not accepted here: cancelling saves nothing.
    if (chosen.isEmpty()) {
        download->cancel();
        return;
    }
    const QFileInfo target(chosen);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();
}

} // namespace tarnivo
