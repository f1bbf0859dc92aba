#include "platform/web/webprofile.h"

#include "platform/web/browserpage.h"
#include "platform/web/savelocation.h"
#include "startup/chinesetranslations.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace tarnivo {

namespace {

constexpr int kSaveWatchIntervalMs = 1000;
constexpr int kStalledAfterTicks = 3;
// The memory cache of the pages and pictures: about two searches' worth.
constexpr int kHttpCacheBytes = 8 * 1024 * 1024;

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

// Whether the engine offers to save a page with its files: it names a page's save by the type of
// the web archive it would make. Qt WebEngine 6.8 offers so for a picture a tab shows too, typed
// as the picture, and then writes nothing; Qt WebEngine 6.4 downloads the picture instead.
bool isPageSave(const QWebEngineDownloadRequest *download)
{
    static const QStringList archiveTypes{QStringLiteral("application/x-mimearchive"),
                                          QStringLiteral("multipart/related")};
    return download->mimeType().isEmpty() || archiveTypes.contains(download->mimeType());
}

// A download goes ahead only from the user's own click or key in a page, or from the program's
// own save (of a page, or of a picture the web engine downloads in its place); a page's download
// on its own, or an address of the program's answered as an attachment, is dropped without a word.
bool startedByUser(QWebEngineDownloadRequest *download)
{
    auto *page = qobject_cast<BrowserPage *>(download->page());
    if (download->isSavePageDownload()) {
        if (page && isPageSave(download))
            page->noteSaveStarted();
        return true;
    }
    return page && page->takeUserDownload(download->url());
}

} // namespace

WebProfile::WebProfile()
    : m_storage(std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("tarnivo-XXXXXX")))),
      m_profile(new QWebEngineProfile(this)) // no storage name: off the record
{
    // Off the record, the engine still makes folders for a page's databases, caches and service
    // workers, by default under the user's data folder (~/.local/share/Tarnivo/QtWebEngine), and
    // leaves them there. They go to the run's own folder instead, which ends with the profile.
    if (m_storage->isValid())
        m_profile->setPersistentStoragePath(m_storage->path());
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    // Every search brings new pages: with the web engine's own bound (2 % of the machine's memory,
    // up to 50 MB) each one would add its pages to the browser process until then.
    m_profile->setHttpCacheMaximumSize(kHttpCacheBytes);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setHttpAcceptLanguage(QString::fromLatin1(kAcceptLanguage));
    // A page opens windows only in the user's click: Chromium's popup blocker stops the others.
    m_profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // The web engine makes its download folder when it is missing; it is given one that exists.
    m_profile->setDownloadPath(saveStartFolder());
    m_downloadFolderMissing = !QFileInfo(standardDownloadFolder()).isDir();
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
    if (download->isSavePageDownload() && !isPageSave(download)) {
        // What the tab shows is no page: it is downloaded as it came, as the user's own save.
        const QUrl address = download->url();
        QWebEnginePage *page = download->page();
        download->cancel();
        if (page)
            page->download(address);
        return;
    }
    const bool wholePage = download->isSavePageDownload();
    // Before it asks to save a page, the web engine makes the standard download folder when there
    // is none (whatever the profile's folder is). Where the folder was missing before this request
    // and is still empty, the web engine has just made it: it is removed again.
    const QString downloads = standardDownloadFolder();
    if (wholePage && m_downloadFolderMissing && QFileInfo(downloads).isDir() && QDir(downloads).isEmpty())
        QDir().rmdir(downloads);
    m_downloadFolderMissing = !QFileInfo(downloads).isDir();
    // The name the server or page offers is theirs: it is suggested only made safe.
    const QString name = wholePage
        ? pageFileName(download->page() ? download->page()->title() : QString(), download->downloadFileName())
        : downloadFileName(download->downloadFileName());
    if (wholePage)
        download->setSavePageFormat(QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
    const QString suggested = QDir(saveStartFolder()).filePath(name);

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
    if (const QString problem = saveProblem(path, wholePage ? SavedAs::Page : SavedAs::Download); !problem.isEmpty()) {
        download->cancel();
        showSaveFailure(parent, path, problem);
        return;
    }
    const QFileInfo target(path);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    // A complete page keeps its pictures and styles in a folder beside it, made by the save.
    const QString filesFolder = target.dir().filePath(target.completeBaseName() + QStringLiteral("_files"));
    const bool filesFolderMade = !QFileInfo::exists(filesFolder);
    const QDateTime fileBefore = target.lastModified();
    // Told once; what the failed save wrote goes, a page with its folder, and a file it never
    // touched stays.
    const auto fail = [this, download, parent, path, wholePage, filesFolder, filesFolderMade,
                       fileBefore](const QString &reason) {
        disconnect(download, nullptr, this, nullptr);
        if (QFileInfo(path).lastModified() != fileBefore)
            QFile::remove(path);
        if (wholePage && filesFolderMade)
            QDir(filesFolder).removeRecursively();
        showSaveFailure(parent, path, reason);
    };
    // A save is told as failed only on what is known of that save: the web engine broke it off, or
    // what it left on disk is not what it says it wrote.
    connect(download, &QWebEngineDownloadRequest::stateChanged, this,
            [this, download, path, wholePage, fail](auto state) {
                if (m_closing)
                    return;
                if (state == QWebEngineDownloadRequest::DownloadInterrupted
                    || state == QWebEngineDownloadRequest::DownloadCancelled) {
                    const auto why = download->interruptReason();
                    fail(interruptReasonText(
                        why == QWebEngineDownloadRequest::NoReason ? QWebEngineDownloadRequest::UserCanceled : why));
                } else if (state == QWebEngineDownloadRequest::DownloadCompleted) {
                    // A page save counts the files it wrote, not their bytes.
                    if (const QString problem = savedFileProblem(path, wholePage ? -1 : download->receivedBytes());
                        !problem.isEmpty())
                        fail(problem);
                }
            });
    // The web engine does not tell of a page save that stalls because its writes fail: a save whose
    // file has stopped growing is ended only once a write beside it fails too.
    if (wholePage) {
        auto *watch = new QTimer(download);
        connect(watch, &QTimer::timeout, this,
                [this, download, path, watch, fail, lastSize = qint64(-1), stillTicks = 0]() mutable {
                    if (m_closing || download->isFinished()) {
                        watch->stop();
                        return;
                    }
                    const qint64 size = QFileInfo(path).size();
                    stillTicks = size == lastSize ? stillTicks + 1 : 0;
                    lastSize = size;
                    if (stillTicks < kStalledAfterTicks || folderTakesWrites(QFileInfo(path).absolutePath()))
                        return;
                    watch->stop();
                    disconnect(download, nullptr, this, nullptr);
                    download->cancel();
                    fail(interruptReasonText(QWebEngineDownloadRequest::FileNoSpace));
                });
        watch->start(kSaveWatchIntervalMs);
    }
    download->accept();
}

} // namespace tarnivo
