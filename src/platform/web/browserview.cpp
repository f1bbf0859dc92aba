#include "platform/web/browserview.h"

#include "platform/web/browserpage.h"
#include "platform/web/pagememory.h"
#include "runtime/runtimeservices.h"
#include "runtime/viewaddress.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWebEngineScript>

#include <signal.h>

namespace tarnivo {

namespace {

// How long a page's process may take to answer before it counts as hung: long enough that a
// process only busy (laying out eleven pages after a storm of resizes on a loaded machine) is
// never taken for a hung one.
constexpr int kHungAfterMs = 10000;
// A timer this much late means this thread was busy meanwhile.
constexpr int kLateTurnMs = 250;

QString pageEndedText()
{
    return QStringLiteral("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>网页已停止</title>"
                          "</head><body><p>这个网页用尽了分给它的内存，或出了错，已经停止。</p></body></html>");
}

} // namespace

BrowserView::BrowserView(ProfileSource profile, QWidget *parent) : QWebEngineView(parent), m_profile(std::move(profile))
{ }

void BrowserView::ensurePage()
{
    if (m_hasPage)
        return;
    auto *page = new BrowserPage(m_profile ? m_profile() : nullptr, this);
    connect(page, &QWebEnginePage::loadStarted, this, [this] { m_loaded = false; });
    connect(page, &QWebEnginePage::loadFinished, this, [this] {
        m_loaded = true;
        freezeIfHidden();
    });
    boundPageMemory(page);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) { onRendererGone(status); });
    setPage(page);
    m_hasPage = true;
}

// A loaded page whose view is not showing runs no timers, no layout and no script: it costs no
// CPU until it shows again, and it keeps everything it had, so showing it sends no request.
void BrowserView::freezeIfHidden()
{
    if (m_hasPage && m_loaded && !isVisible() && page()->lifecycleState() == QWebEnginePage::LifecycleState::Active)
        page()->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
}

void BrowserView::thaw()
{
    if (m_hasPage && page()->lifecycleState() != QWebEnginePage::LifecycleState::Active)
        page()->setLifecycleState(QWebEnginePage::LifecycleState::Active);
}

void BrowserView::onRendererGone(QWebEnginePage::RenderProcessTerminationStatus status)
{
    const bool ended = m_endingHungRenderer;
    m_endingHungRenderer = false;
    // A process that ended itself (out of memory, a fault) would only do it again: the page is
    // not run a second time.
    if (!ended && status == QWebEnginePage::CrashedTerminationStatus) {
        QTimer::singleShot(0, this, [this] { setHtml(pageEndedText()); });
        return;
    }
    if (!ended && (status == QWebEnginePage::NormalTerminationStatus || m_reloadedAfterLoss))
        return;
    if (!ended)
        m_reloadedAfterLoss = true;
    // The address the view was given last, once the engine is done telling of the lost process.
    QTimer::singleShot(0, this, [this] {
        if (!m_address.isEmpty())
            setUrl(m_address);
    });
}

void BrowserView::prepare()
{
    if (!m_address.isEmpty() || (m_hasPage && page()->renderProcessPid() > 0))
        return; // set up already
    ensurePage();
    // Qt sets up a page's web contents, and starts its renderer, on the first thing asked of the
    // page; asking for the empty document's text loads nothing and runs no script.
    page()->toPlainText([](const QString &) {});
}

void BrowserView::setAddress(const Text &address)
{
    ensurePage();
    thaw();
    // Only a page the view was given can keep its process busy: the empty document of a view set
    // up in advance runs nothing, and a question put to it would make it a script context that the
    // engine then spends some milliseconds collecting, seconds after the first search.
    const bool hadAddress = !m_address.isEmpty();
    m_address = requestUrl(address);
    m_reloadedAfterLoss = false;
    if (hadAddress)
        watchForHungRenderer();
    setUrl(m_address);
}

void BrowserView::watchForHungRenderer()
{
    const qint64 process = page()->renderProcessPid();
    // One question at a time: a burst of addresses asks once.
    if (process <= 0 || m_probeOutstanding)
        return;
    m_probeOutstanding = true;
    const quint64 probe = ++m_probe;
    QPointer<BrowserView> self(this);
    // Asked in the page's own world: a literal runs none of the page's code, and a world of our
    // own would cost every page asked a script context of its own, and its renderer some 30 ms of
    // clean-up a few seconds after loading.
    page()->runJavaScript(QStringLiteral("0"), QWebEngineScript::MainWorld, [self, probe](const QVariant &) {
        if (self && self->m_probe == probe)
            self->m_probeOutstanding = false;
    });
    checkProbeLater(probe, process);
}

void BrowserView::checkProbeLater(quint64 probe, qint64 process)
{
    // The answer may also be waiting on this thread, busy a long while (a huge address, a burst of
    // clicks): only a process that stays silent for a whole while in which this thread was free
    // counts as hung.
    QElapsedTimer waited;
    waited.start();
    QTimer::singleShot(kHungAfterMs, this, [this, probe, process, waited] {
        if (m_probe != probe || !m_probeOutstanding)
            return;
        if (page()->renderProcessPid() != process) {
            m_probeOutstanding = false; // the page moved to another process, which was not asked
            return;
        }
        if (waited.elapsed() > kHungAfterMs + kLateTurnMs) {
            checkProbeLater(probe, process);
            return;
        }
        m_probeOutstanding = false;
        m_endingHungRenderer = true;
        ::kill(pid_t(process), SIGKILL);
    });
}

void BrowserView::showEvent(QShowEvent *event)
{
    if (m_hasPage) {
        thaw();
        QWebEngineView::showEvent(event);
    } else
        QWidget::showEvent(event);
}

void BrowserView::hideEvent(QHideEvent *event)
{
    if (m_hasPage) {
        QWebEngineView::hideEvent(event);
        freezeIfHidden();
    } else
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
