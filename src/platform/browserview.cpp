#include "browserview.h"

#include "browserpage.h"
#include "runtimeservices.h"
#include "viewaddress.h"

#include <QPointer>
#include <QTimer>
#include <QWebEngineScript>

#include <signal.h>

namespace tarnivo {

namespace {

// How long a page's process may take to answer before it counts as hung.
constexpr int kHungAfterMs = 2000;

} // namespace

BrowserView::BrowserView(ProfileSource profile, QWidget *parent)
    : QWebEngineView(parent)
    , m_profile(std::move(profile))
{
}

void BrowserView::ensurePage()
{
    if (m_hasPage)
        return;
    auto *page = new BrowserPage(m_profile ? m_profile() : nullptr, this);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) { onRendererGone(status); });
    setPage(page);
    m_hasPage = true;
}

void BrowserView::onRendererGone(QWebEnginePage::RenderProcessTerminationStatus status)
{
    if (m_endingHungRenderer) {
        m_endingHungRenderer = false;
        QTimer::singleShot(0, this, [this] { setUrl(m_address); });
        return;
    }
    if (status == QWebEnginePage::NormalTerminationStatus || m_reloadedAfterLoss)
        return;
    m_reloadedAfterLoss = true;
    // Where the page had got to, else the address it was given; loaded once the engine is
    // done telling of the lost process.
    const QUrl address = url().isEmpty() ? m_address : url();
    if (address.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, address] { setUrl(address); });
}

void BrowserView::prepare()
{
    ensurePage();
}

void BrowserView::setAddress(const Text &address)
{
    ensurePage();
    m_address = requestUrl(address);
    m_reloadedAfterLoss = false;
    watchForHungRenderer();
    setUrl(m_address);
}

void BrowserView::watchForHungRenderer()
{
    const qint64 process = page()->renderProcessPid();
    if (process <= 0)
        return;
    const quint64 probe = ++m_probe;
    m_probeAnswered = false;
    QPointer<BrowserView> self(this);
    page()->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [self, probe](const QVariant &) {
        if (self && self->m_probe == probe)
            self->m_probeAnswered = true;
    });
    // Still the same process, still silent: the address never gets there otherwise. The answer
    // may also be waiting on this thread, busy a long while (a huge address, say): only a process
    // that stays silent for another while with this thread free counts as hung.
    QTimer::singleShot(kHungAfterMs, this, [this, probe, process] {
        if (m_probe != probe || m_probeAnswered || page()->renderProcessPid() != process)
            return;
        QTimer::singleShot(kHungAfterMs, this, [this, probe, process] {
            if (m_probe != probe || m_probeAnswered || page()->renderProcessPid() != process)
                return;
            m_endingHungRenderer = true;
            ::kill(pid_t(process), SIGKILL);
        });
    });
}

void BrowserView::showEvent(QShowEvent *event)
{
    if (m_hasPage)
        QWebEngineView::showEvent(event);
    else
        QWidget::showEvent(event);
}

void BrowserView::hideEvent(QHideEvent *event)
{
    if (m_hasPage)
        QWebEngineView::hideEvent(event);
    else
        QWidget::hideEvent(event);
}

void BrowserView::closeEvent(QCloseEvent *event)
{
    if (m_hasPage)
        QWebEngineView::closeEvent(event);
    else
        QWidget::closeEvent(event);
}

void BrowserView::runCommand(int code)
{
    if (code == kSavePageCommand && m_hasPage && !url().isEmpty())
        triggerPageAction(QWebEnginePage::SavePage);
}

} // namespace tarnivo
