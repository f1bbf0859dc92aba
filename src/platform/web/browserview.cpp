#include "platform/web/browserview.h"

#include "platform/web/browserpage.h"
#include "platform/web/pagememory.h"
#include "runtime/runtimeservices.h"
#include "runtime/viewaddress.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>
#include <utility>

#include <signal.h>

namespace tarnivo {

namespace {

// How long a page's process may take to answer before it counts as hung: long enough that a
// process only busy (laying out eleven pages after a storm of resizes on a loaded machine) is
// never taken for a hung one.
constexpr int kHungAfterMs = 10000;
// A timer this much late means this thread was busy meanwhile.
constexpr int kLateTurnMs = 250;
// A page is quiet once it has asked for nothing this long: results pages fetch their list and
// pictures by script in the first seconds after their load event, a second or two apart.
constexpr int kQuietAfterMs = 4000;
// However busy it keeps itself, a hidden page runs no longer than this after it was given its
// address: a page reloading itself, or one that never finishes loading, is never quiet.
constexpr int kFreezeAnywayAfterMs = 30000;

// Tells of every request a page makes: its resources, its script's fetches, its navigations.
class RequestWatch final : public QWebEngineUrlRequestInterceptor
{
public:
    RequestWatch(std::function<void()> onRequest, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent), m_onRequest(std::move(onRequest))
    { }
    // Qt 6 asks on the thread of the page.
    void interceptRequest(QWebEngineUrlRequestInfo &) override { m_onRequest(); }

private:
    std::function<void()> m_onRequest;
};

QString stoppedPageText(const QString &why)
{
    return QStringLiteral("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>网页已停止</title>"
                          "</head><body><p>%1</p></body></html>")
        .arg(why);
}

QString pageEndedText()
{
    return stoppedPageText(QStringLiteral("这个网页用尽了分给它的内存，或出了错，已经停止。"));
}

QString pageNeverYieldedText()
{
    return stoppedPageText(QStringLiteral("这个网页在后台一直占着处理器，已经停止。再搜索一次会重新打开它。"));
}

} // namespace

BrowserView::BrowserView(ProfileSource profile, QWidget *parent) : QWebEngineView(parent), m_profile(std::move(profile))
{
    m_quietTimer.setSingleShot(true);
    m_quietTimer.setInterval(kQuietAfterMs);
    connect(&m_quietTimer, &QTimer::timeout, this, [this] {
        m_quiet = true;
        freezeIfHidden();
    });
    m_freezeAnywayTimer.setSingleShot(true);
    m_freezeAnywayTimer.setInterval(kFreezeAnywayAfterMs);
    connect(&m_freezeAnywayTimer, &QTimer::timeout, this, [this] {
        m_overdue = true;
        freezeIfHidden();
    });
}

void BrowserView::ensurePage()
{
    if (m_hasPage)
        return;
    auto *page = new BrowserPage(m_profile ? m_profile() : nullptr, this);
    connect(page, &QWebEnginePage::loadStarted, this, [this] { m_loaded = false; });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loaded = true;
        noteActivity();
        // A process that has loaded a page answers: the answer to a question asked as the page
        // moved on may never come.
        if (ok && m_probeOutstanding)
            onRendererAnswered();
    });
    page->setUrlRequestInterceptor(new RequestWatch([this] { noteActivity(); }, page));
    boundPageMemory(page, [this] { endRenderer(Ending::Spent); });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) { onRendererGone(status); });
    setPage(page);
    m_hasPage = true;
}

void BrowserView::noteActivity()
{
    m_quiet = false;
    m_quietTimer.start();
}

// A page whose view is not showing is frozen once it has finished its work: it runs no timers, no
// layout and no script, so it costs no CPU until it shows again, and it keeps everything it had,
// so showing it sends no request. Frozen before it is quiet, it would leave the results its script
// was still fetching for the moment its tab shows.
bool BrowserView::dueToFreeze() const
{
    return m_hasPage && !isVisible() && page()->lifecycleState() == QWebEnginePage::LifecycleState::Active
        && ((m_loaded && m_quiet) || m_overdue);
}

// A process only takes the freeze between two tasks of its script: one whose script never yields
// (a loop, or dialogs without end) would go on at a full core. The page is frozen once its process
// answers a question, and a process that does not is ended.
void BrowserView::freezeIfHidden()
{
    if (!dueToFreeze())
        return;
    if (page()->renderProcessPid() <= 0) {
        page()->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
        return;
    }
    m_freezeOnAnswer = true;
    askRenderer(Ending::Stop);
}

void BrowserView::thaw()
{
    m_freezeOnAnswer = false;
    if (m_hasPage && page()->lifecycleState() != QWebEnginePage::LifecycleState::Active)
        page()->setLifecycleState(QWebEnginePage::LifecycleState::Active);
}

void BrowserView::onRendererAnswered()
{
    m_probeOutstanding = false;
    if (std::exchange(m_freezeOnAnswer, false) && dueToFreeze())
        page()->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
}

void BrowserView::onRendererGone(QWebEnginePage::RenderProcessTerminationStatus status)
{
    const Ending ending = std::exchange(m_ending, Ending::None);
    const bool ended = ending == Ending::Reload;
    ++m_probe; // a question to the lost process gets no answer
    m_probeOutstanding = false;
    m_freezeOnAnswer = false;
    // A page that never yielded would only spin again; one that made the web engine keep too much
    // for it, or whose process ended itself (out of memory, a fault), would only do that again:
    // none is run a second time.
    if (ending == Ending::Stop) {
        QTimer::singleShot(0, this, [this] { setHtml(pageNeverYieldedText()); });
        return;
    }
    if (ending == Ending::Spent || (!ended && status == QWebEnginePage::CrashedTerminationStatus)) {
        QTimer::singleShot(0, this, [this] { setHtml(pageEndedText()); });
        return;
    }
    if (!ended && (status == QWebEnginePage::NormalTerminationStatus || m_reloadedAfterLoss))
        return;
    if (!ended)
        m_reloadedAfterLoss = true;
    // The address the view was given last, once the web engine is done telling of the lost process.
    // A frozen page loads nothing: it wakes for the load, and sleeps again once that is done.
    QTimer::singleShot(0, this, [this] {
        if (m_address.isEmpty())
            return;
        thaw();
        m_overdue = false;
        m_freezeAnywayTimer.start();
        noteActivity();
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
    page()->toPlainText([](const QString &) { /* the text itself is not needed */ });
}

void BrowserView::setAddress(const Text &address)
{
    ensurePage();
    thaw();
    // Only a page the view was given can keep its process busy; a question to the empty document
    // of a prepared view would only cost it a script context.
    const bool hadAddress = !m_address.isEmpty();
    m_address = requestUrl(address);
    m_reloadedAfterLoss = false;
    if (hadAddress)
        watchForHungRenderer();
    m_overdue = false;
    m_freezeAnywayTimer.start();
    noteActivity();
    excuseLongAddress(page(), m_address);
    setUrl(m_address);
}

void BrowserView::watchForHungRenderer()
{
    askRenderer(Ending::Reload);
}

void BrowserView::askRenderer(Ending ifSilent)
{
    const qint64 process = page()->renderProcessPid();
    if (process <= 0)
        return;
    // One question at a time: a burst of addresses asks once. A silent process that was given
    // a new address meanwhile loads it.
    if (m_probeOutstanding) {
        if (ifSilent == Ending::Reload)
            m_probeEnding = Ending::Reload;
        return;
    }
    m_probeOutstanding = true;
    m_probeEnding = ifSilent;
    const quint64 probe = ++m_probe;
    QPointer<BrowserView> self(this);
    // In the page's own world: a literal runs none of its code, and a world of ours would cost
    // every page a script context of its own. The page calls back with no value when it goes, or
    // its process does, without an answer.
    page()->runJavaScript(QStringLiteral("0"), QWebEngineScript::MainWorld, [self, probe](const QVariant &result) {
        if (result.isValid() && self && self->m_probe == probe && self->m_probeOutstanding)
            self->onRendererAnswered();
    });
    checkProbeLater(probe, process);
}

void BrowserView::checkProbeLater(quint64 probe, qint64 process)
{
    // The answer may be waiting on this thread instead: only a process silent for a whole while in
    // which this thread was free counts as hung. The timer is precise: a coarse one may come 5 %
    // late, which would read as a busy thread.
    QElapsedTimer waited;
    waited.start();
    QTimer::singleShot(kHungAfterMs, Qt::PreciseTimer, this, [this, probe, process, waited] {
        if (m_probe != probe || !m_probeOutstanding)
            return;
        if (page()->renderProcessPid() != process) {
            m_probeOutstanding = false; // the page moved to another process, which was not asked
            if (std::exchange(m_freezeOnAnswer, false))
                freezeIfHidden();
            return;
        }
        if (waited.elapsed() > kHungAfterMs + kLateTurnMs) {
            checkProbeLater(probe, process);
            return;
        }
        m_probeOutstanding = false;
        // A page that shows meanwhile is the user's to wait for.
        if (m_probeEnding == Ending::Stop && (isVisible() || !std::exchange(m_freezeOnAnswer, false)))
            return;
        endRenderer(m_probeEnding);
    });
}

void BrowserView::endRenderer(Ending ending)
{
    const qint64 process = page()->renderProcessPid();
    if (process <= 0)
        return;
    m_ending = ending;
    ::kill(pid_t(process), SIGKILL);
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

void BrowserView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->removeAction(pageAction(QWebEnginePage::ViewSource));
    // Only a web address leaves the program, for the default browser; any other link (mailto:,
    // javascript:, a made-up scheme) would open nowhere and save nothing.
    if (const QWebEngineContextMenuRequest *request = lastContextMenuRequest();
        !request || !isWebAddress(request->linkUrl())) {
        for (QWebEnginePage::WebAction action :
             {QWebEnginePage::OpenLinkInThisWindow, QWebEnginePage::OpenLinkInNewTab,
              QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::OpenLinkInNewBackgroundTab,
              QWebEnginePage::DownloadLinkToDisk})
            menu->removeAction(pageAction(action));
    }
    menu->popup(event->globalPos());
}

void BrowserView::runCommand(ViewCommand command)
{
    if (command == ViewCommand::SavePage && m_hasPage && !url().isEmpty())
        triggerPageAction(QWebEnginePage::SavePage);
}

} // namespace tarnivo
