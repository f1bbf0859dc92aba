#include "platform/web/webprofile.h"

#include "platform/web/browserpage.h"
#include "platform/web/savelocation.h"
#include "startup/chinesetranslations.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace tarnivo {

namespace {

constexpr int kSaveWatchIntervalMs = 1000;

WebProfile::SaveLocationPrompt &savePrompt()
{
    static WebProfile::SaveLocationPrompt prompt;
    return prompt;
}

// A file dialog over the window of the view that asks. Qt's own dialog, never the desktop's:
// a desktop's dialog keeps its own history under HOME, out of the program's reach.
QString askWithDialog(QWidget *parent, const QString &suggestedPath, bool wholePage)
{
    const PrivateDialogHistory history;
    const QFileInfo suggested(suggestedPath);
    // No title of ours: Qt's own, in the program's language.
    QFileDialog dialog(parent, QString(), suggested.absolutePath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (wholePage) {
        dialog.setNameFilter(QStringLiteral("网页，全部 (*.html *.htm)"));
        dialog.setDefaultSuffix(QStringLiteral("html"));
    }
    dialog.selectFile(suggested.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// A saved page is named after its title; what a file name cannot hold becomes "_".
QString pageFileName(const QWebEngineDownloadRequest *download)
{
    constexpr qsizetype kMaxTitleLength = 120;
    QString title = download->page() ? download->page()->title() : QString();
    title.replace(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|\x00-\x1f])")), QStringLiteral("_"));
    title = title.left(kMaxTitleLength).trimmed();
    if (title.isEmpty() || title.startsWith(QLatin1Char('.')))
        title = QFileInfo(download->downloadFileName()).completeBaseName();
    if (title.isEmpty())
        title = QStringLiteral("page");
    return title + QStringLiteral(".html");
}

// A download goes ahead only from the user's own click or key in a page, or from the program's
// own save; a page's download on its own, or an address of the program's answered as an
// attachment, is dropped without a word.
bool startedByUser(QWebEngineDownloadRequest *download)
{
    if (download->isSavePageDownload())
        return true;
    auto *page = qobject_cast<BrowserPage *>(download->page());
    return page && page->takeUserDownload();
}

} // namespace

WebProfile::WebProfile() : m_profile(new QWebEngineProfile(this)) // no storage name: off the record
{
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setHttpAcceptLanguage(QString::fromLatin1(kAcceptLanguage));
    // A page opens windows only in the user's click: Chromium's popup blocker stops the others.
    m_profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // The web engine makes its download folder when it is missing; it is given one that exists.
    m_profile->setDownloadPath(saveStartFolder());
    m_downloadFolderMissing = !QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).isDir();
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, &WebProfile::onDownloadRequested);
}

WebProfile::~WebProfile()
{
    // Saves still under way end with the profile: that is no failure to tell.
    m_closing = true;
    delete m_profile;
}

void WebProfile::setSaveLocationPrompt(SaveLocationPrompt prompt)
{
    savePrompt() = std::move(prompt);
}

void WebProfile::onDownloadRequested(QWebEngineDownloadRequest *download)
{
    if (!startedByUser(download)) {
        download->cancel();
        return;
    }
    const bool wholePage = download->isSavePageDownload();
    // Before it asks to save a page, the web engine makes the standard download folder when there
    // is none (whatever the profile's folder is). Made just now and still empty, it goes again.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (wholePage && m_downloadFolderMissing && QFileInfo(downloads).isDir() && QDir(downloads).isEmpty())
        QDir().rmdir(downloads);
    m_downloadFolderMissing = !QFileInfo(downloads).isDir();
    QString name = download->downloadFileName();
    if (wholePage) {
        name = pageFileName(download);
        download->setSavePageFormat(QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
    }
    const QString suggested = QDir(saveStartFolder()).filePath(QFileInfo(name).fileName());

    QPointer<QWidget> parent;
    if (QWebEngineView *view = QWebEngineView::forPage(download->page()))
        parent = view->window();
    const QString chosen = savePrompt() ? savePrompt()(suggested, wholePage)
                                        : askWithDialog(parent, suggested, wholePage);
    // Qt drops a request that is not accepted here: cancelling saves nothing.
    if (chosen.isEmpty()) {
        download->cancel();
        return;
    }
    const QString path = QFileInfo(chosen).absoluteFilePath();
    if (const QString problem = saveProblem(path); !problem.isEmpty()) {
        download->cancel();
        showSaveFailure(parent, path, problem);
        return;
    }
    const QFileInfo target(path);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    // A save the web engine breaks off is told; one that ends without its file too.
    connect(download, &QWebEngineDownloadRequest::stateChanged, this,
            [this, download, parent, path, wholePage](auto state) {
                if (m_closing)
                    return;
                if (state == QWebEngineDownloadRequest::DownloadInterrupted) {
                    showSaveFailure(parent, path, interruptReasonText(download->interruptReason()));
                } else if (state == QWebEngineDownloadRequest::DownloadCompleted) {
                    if (!QFileInfo::exists(path)) {
                        showSaveFailure(parent, path, QStringLiteral("文件没有写成"));
                    } else if (wholePage && diskFullAt(path)) {
                        // The web engine calls a page save done when the disk filled up under it; the
                        // file is cut short, and goes rather than pass for the page.
                        QFile::remove(path);
                        showSaveFailure(parent, path, interruptReasonText(QWebEngineDownloadRequest::FileNoSpace));
                    }
                }
            });
    // Nor does it tell of a page save that stalls on a full disk: the file is cut short, and
    // the save is ended rather than left to pass for the page.
    if (wholePage) {
        auto *watch = new QTimer(download);
        connect(watch, &QTimer::timeout, this, [this, download, parent, path, watch] {
            if (m_closing || download->isFinished()) {
                watch->stop();
                return;
            }
            if (!diskFullAt(path))
                return;
            watch->stop();
            download->cancel();
            QFile::remove(path);
            showSaveFailure(parent, path, interruptReasonText(QWebEngineDownloadRequest::FileNoSpace));
        });
        watch->start(kSaveWatchIntervalMs);
    }
    download->accept();
}

} // namespace tarnivo
