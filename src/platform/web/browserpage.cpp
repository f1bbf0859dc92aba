#include "platform/web/browserpage.h"

#include "platform/web/credentialsdialog.h"
#include "platform/web/savelocation.h"
#include "runtime/viewaddress.h"

#include <QApplication>
#include <QAuthenticator>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineNewWindowRequest>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEnginePermission>
#endif
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace tarnivo {

namespace {

// Addresses the web engine shows itself. Any other scheme it would hand to the desktop, which
// starts whatever program claims it (mailto:, tel:, ssh:, a made-up one).
bool isEngineAddress(const QUrl &url)
{
    static const QStringList schemes = {u"http"_s,       u"https"_s,      u"about"_s, u"data"_s,
                                        u"blob"_s,       u"javascript"_s, u"file"_s,  u"qrc"_s,
                                        u"filesystem"_s, u"ws"_s,         u"wss"_s,   u"chrome-error"_s};
    return url.scheme().isEmpty() || schemes.contains(url.scheme());
}

// How long after a click or a key a page may still act on it: Chromium's own span for what a
// user's action allows a page.
constexpr int kUserActionMs = 5000;
// A blank window is given its address by the script that opened it, straight away; one that is
// not (it runs no script meanwhile) goes.
constexpr int kBlankWindowMs = 3000;

// Notes the user's clicks and keys in a browser view, whose page draws through a child widget.
class UserActionWatch final : public QObject
{
public:
    static void install()
    {
        static UserActionWatch *watch = nullptr;
        if (!watch) {
            watch = new UserActionWatch(qApp);
            qApp->installEventFilter(watch);
        }
    }

protected:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::TouchBegin: break;
        default: return false;
        }
        auto *widget = qobject_cast<QWidget *>(watched);
        for (int depth = 0; widget && depth < 2; ++depth, widget = widget->parentWidget()) {
            if (auto *view = qobject_cast<QWebEngineView *>(widget)) {
                if (auto *page = view->findChild<BrowserPage *>(QString(), Qt::FindDirectChildrenOnly))
                    page->noteUserAction();
                break;
            }
        }
        return false;
    }
};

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
        // Its opener may still write a document of its own into it: none of it runs, and a window
        // that never learns its address goes soon.
        settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        QTimer::singleShot(kBlankWindowMs, this, &QObject::deleteLater);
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
    UserActionWatch::install();
    // Asked for when createWindow() makes no page, with the address the new window is for. The
    // views let no script open a window on its own; this is the user's click, used once.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        const QUrl url = request.requestedUrl();
        const bool blank = url.isEmpty()
            || (url.scheme() == QLatin1String("about") && url.path() == QLatin1String("blank"));
        if ((!isWebAddress(url) && !blank) || (blank && m_blankWindow) || !takeUserAction())
            return; // opens nowhere: no page is made for it
        if (isWebAddress(url))
            QDesktopServices::openUrl(url);
        // window.open() with no address comes as about:blank (Chromium: "about:blank#blocked").
        else {
            m_blankWindow = new ExternalLinkPage(this->profile(), this);
            request.openIn(m_blankWindow);
        }
    });
    connect(this, &QWebEnginePage::urlChanged, this, [this] {
        m_followedLink = false;
        m_saveAsked.clear();
    });
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [this](const QUrl &requestUrl, QAuthenticator *authenticator) {
                // Once cancelled, a page's further requests to that server are not asked about.
                const QString host = requestUrl.host();
                QWidget *view = QWebEngineView::forPage(this);
                if (m_refusedHosts.contains(host)
                    || !askForCredentials(view ? view->window() : nullptr, host, authenticator)) {
                    *authenticator = QAuthenticator();
                    m_refusedHosts.insert(host);
                }
            });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl &, QAuthenticator *authenticator, const QString &proxyHost) {
                QWidget *view = QWebEngineView::forPage(this);
                answerProxy(view ? view->window() : nullptr, proxyHost, authenticator, &m_credentialsGiven);
            });
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt 6.8 asks through QWebEnginePermission; the page's own signal and setter of Qt 6.4 are
    // deprecated there.
    connect(this, &QWebEnginePage::permissionRequested, this,
            [](QWebEnginePermission permission) { permission.deny(); });
#else
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl &origin, Feature feature) {
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
#endif
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    connect(this, &QWebEnginePage::quotaRequested, this, [](QWebEngineQuotaRequest request) { request.reject(); });
    QT_WARNING_POP
}

void BrowserPage::noteUserAction()
{
    m_userAction.start();
}

bool BrowserPage::takeUserAction()
{
    const bool fresh = m_userAction.isValid() && m_userAction.elapsed() < kUserActionMs;
    m_userAction.invalidate();
    return fresh;
}

bool BrowserPage::takeUserDownload(const QUrl &url)
{
    if (!m_saveAsked.isEmpty() && url == m_saveAsked) {
        m_saveAsked.clear();
        return true;
    }
    return std::exchange(m_followedLink, false) || takeUserAction();
}

void BrowserPage::triggerAction(WebAction action, bool checked)
{
    if (action == SavePage)
        m_saveAsked = url();
    QWebEnginePage::triggerAction(action, checked);
}

bool BrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame) {
        // The program's own address: whatever the user did before is not an action on it.
        if (type == NavigationTypeTyped) {
            m_userAction.invalidate();
            m_followedLink = false;
            m_refusedHosts.clear();
        } else if (type == NavigationTypeRedirect) {
            // A server's redirect goes on with the navigation it answers: a link the user clicked
            // is still the user's, and the program's own address still the program's.
            m_followedLink = m_followedLink && isWebAddress(url);
        } else {
            m_followedLink = isWebAddress(url)
                && (type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted) && takeUserAction();
        }
    }
    if (isEngineAddress(url))
        return true;
    // A mailto: link the user clicked may go to the mail program, once the user says so.
    if (url.scheme() == QLatin1String("mailto") && isMainFrame && takeUserAction())
        askBeforeOpening(url);
    return false;
}

void BrowserPage::askBeforeOpening(const QUrl &url)
{
    QWidget *view = QWebEngineView::forPage(this);
    auto *question = new QMessageBox(
        QMessageBox::Question, QStringLiteral("打开外部程序"),
        QStringLiteral("此网页要用 %1: 地址打开外部程序：\n%2\n\n要打开吗？").arg(url.scheme(), url.toDisplayString()),
        QMessageBox::Yes | QMessageBox::No, view ? view->window() : nullptr);
    question->setObjectName(QStringLiteral("externalAddressQuestion"));
    question->setDefaultButton(QMessageBox::No);
    question->setTextFormat(Qt::PlainText);
    question->setAttribute(Qt::WA_DeleteOnClose);
    // Asked once the web engine is done with the navigation, and without waiting in it.
    connect(question, &QMessageBox::finished, question, [question, url] {
        if (question->standardButton(question->clickedButton()) == QMessageBox::Yes)
            QDesktopServices::openUrl(url);
    });
    QTimer::singleShot(0, question, [question] { question->open(); });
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
