#include "platform/web/browserpage.h"

#include "platform/web/savelocation.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineView>

namespace tarnivo {

namespace {

// What the system's default web browser is given: web addresses only. A page must not start
// other programs through it (mailto:, file:, a custom scheme).
bool isWebAddress(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Stands in for a new window whose address is still to come (window.open() with none, then an
// address set by the script): it hands the first address it is sent to to the default browser
// and goes away without loading anything. It goes away too when the window closes itself, or
// when the page that opened it loads something else.
class ExternalLinkPage final : public QWebEnginePage
{
public:
    ExternalLinkPage(QWebEngineProfile *profile, QWebEnginePage *opener) : QWebEnginePage(profile, opener)
    {
        connect(this, &QWebEnginePage::windowCloseRequested, this, &QObject::deleteLater);
        connect(opener, &QWebEnginePage::loadStarted, this, &QObject::deleteLater);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        if (!m_done) {
            m_done = true;
            if (isWebAddress(url))
                QDesktopServices::openUrl(url);
            deleteLater();
        }
        return false;
    }

private:
    bool m_done = false;
};

} // namespace

BrowserPage::BrowserPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
    // Asked for when createWindow() makes no page, with the address the new window is for.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        const QUrl url = request.requestedUrl();
        if (isWebAddress(url))
            QDesktopServices::openUrl(url);
        // window.open() with no address comes as about:blank (Chromium: "about:blank#blocked").
        else if (url.isEmpty() || (url.scheme() == QLatin1String("about") && url.path() == QLatin1String("blank")))
            request.openIn(new ExternalLinkPage(this->profile(), this));
        // Any other address opens nowhere: no page is made for it.
    });
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl &origin, Feature feature) {
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    connect(this, &QWebEnginePage::quotaRequested, this, [](QWebEngineQuotaRequest request) { request.reject(); });
    QT_WARNING_POP
}

void BrowserPage::javaScriptAlert(const QUrl &, const QString &) { }

bool BrowserPage::javaScriptConfirm(const QUrl &, const QString &message)
{
    // Qt asks the page's "leave this page?" question (beforeunload) through confirm() too, in these
    // words. The program's own navigation goes ahead: a page must not keep a search out.
    return message
        == QCoreApplication::translate(
               "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

bool BrowserPage::javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *)
{
    return false;
}

QStringList BrowserPage::chooseFiles(FileSelectionMode mode, const QStringList &oldFiles, const QStringList &)
{
    const PrivateDialogHistory history;
    QWidget *view = QWebEngineView::forPage(this);
    const QString start = oldFiles.isEmpty() ? saveStartFolder() : QFileInfo(oldFiles.constFirst()).absolutePath();
    QFileDialog dialog(view ? view->window() : nullptr, QString(), start);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(mode == FileSelectOpenMultiple       ? QFileDialog::ExistingFiles
                           : mode == FileSelectUploadFolder ? QFileDialog::Directory
                           : mode == FileSelectSave         ? QFileDialog::AnyFile
                                                            : QFileDialog::ExistingFile);
    if (mode == FileSelectSave)
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QWebEnginePage *BrowserPage::createWindow(WebWindowType)
{
    // Never a window of ours: newWindowRequested decides where the address goes.
    return nullptr;
}

} // namespace tarnivo
