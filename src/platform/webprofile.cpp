/*
 * Sets up an off-the-record web profile and decides where its downloads go. A request arrives by
 * signal, gets a suggested path, passes through the prompt and is then accepted or cancelled, all
 * within one slot. Directory, name and page format are set before accept, because Qt takes no
 * changes to them afterwards.
 */
#include "webprofile.h"

#include "chinesetranslations.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace tarnivo {

namespace {

// One prompt serves all profiles of the process; while it is empty, the file dialog is used.
WebProfile::SaveLocationPrompt &savePrompt()
{
    static WebProfile::SaveLocationPrompt prompt;
    return prompt;
}

// A file dialog over the window of the view that asks.
QString askWithDialog(QWidget *parent, const QString &suggestedPath, bool wholePage)
{
    // No title of ours: Qt's own, in the program's language.
    QFileDialog dialog(parent, QString(), suggestedPath);
    // In save mode the dialog asks before an existing file is replaced, and AnyFile admits a name
    // that does not exist yet.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (wholePage) {
        dialog.setNameFilter(QStringLiteral("网页，全部 (*.html *.htm)"));
        // Added when the typed name has no suffix: "report" becomes "report.html".
        dialog.setDefaultSuffix(QStringLiteral("html"));
    }
    dialog.selectFile(suggestedPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// A saved page is named after its title; what a file name cannot hold becomes "_".
QString pageFileName(const QWebEngineDownloadRequest *download)
{
    constexpr qsizetype kMaxTitleLength = 120;
    QString title = download->page() ? download->page()->title() : QString();
    // The slash matters most: left in, it would make part of the title a folder in the suggested
    // path.
    title.replace(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|\x00-\x1f])")), QStringLiteral("_"));
    // Trimming follows the cut, which may itself end on a space. The length counts UTF-16 units,
    // without the suffix.
    title = title.left(kMaxTitleLength).trimmed();
    // A name with a leading dot would be hidden on Unix. The engine's name loses only its last
    // suffix, so "index.en.html" gives "index.en" and ends as "index.en.html" again.
    if (title.isEmpty() || title.startsWith(QLatin1Char('.')))
        title = QFileInfo(download->downloadFileName()).completeBaseName();
    if (title.isEmpty())
        title = QStringLiteral("page");
    return title + QStringLiteral(".html");
}

} // namespace

WebProfile::WebProfile()
    : m_profile(new QWebEngineProfile(this))  // no storage name: off the record
{
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setHttpAcceptLanguage(QString::fromLatin1(kAcceptLanguage));
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, &WebProfile::onDownloadRequested);
}

WebProfile::~WebProfile()
{
    // Deleted here rather than as a child later, so it goes while this object's members still
    // exist; it leaves the parent's list and is not deleted twice. Pages using the profile must be
    // gone by then.
    delete m_profile;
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
        name = pageFileName(download);
        download->setSavePageFormat(QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
    }
    QString folder = download->downloadDirectory();
    if (folder.isEmpty())
        folder = QDir::homePath();
    const QString suggested = QDir(folder).filePath(name);

    QWidget *parent = nullptr;
    // A page without a view leaves the parent null, and the dialog stands on its own.
    if (QWebEngineView *view = QWebEngineView::forPage(download->page()))
        parent = view->window();
    const QString chosen = savePrompt() ? savePrompt()(suggested, wholePage) : askWithDialog(parent, suggested, wholePage);
    // Qt drops a request that is not accepted here: cancelling saves nothing.
    if (chosen.isEmpty()) {
        download->cancel();
        return;
    }
    // A relative answer from a prompt is resolved against the current folder, then split, as the
    // request takes folder and name separately.
    const QFileInfo target(chosen);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();
}

} // namespace tarnivo
