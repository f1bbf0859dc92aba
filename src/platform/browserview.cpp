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
    setPage(new BrowserPage(m_profile ? m_profile() : nullptr, this));
    m_hasPage = true;
}

void BrowserView::prepare()
{
    ensurePage();
}

void BrowserView::setAddress(const Text &address)
{
    ensurePage();
    setUrl(requestUrl(address));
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
