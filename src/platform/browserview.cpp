#include "browserview.h"

#include "browserpage.h"
#include "runtimeservices.h"
#include "viewaddress.h"

namespace tarnivo {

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
    connect(page, &QWebEnginePage::loadStarted, this, [this] { m_loaded = false; });
    connect(page, &QWebEnginePage::loadFinished, this, [this] {
        m_loaded = true;
        freezeIfHidden();
    });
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

void BrowserView::prepare()
{
    ensurePage();
}

void BrowserView::setAddress(const Text &address)
{
    ensurePage();
    thaw();
    setUrl(requestUrl(address));
}

void BrowserView::showEvent(QShowEvent *event)
{
    if (m_hasPage) {
        thaw();
        QWebEngineView::showEvent(event);
    }
    else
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
