#include "browserview.h"

#include "browserpage.h"
#include "runtimeservices.h"
#include "viewaddress.h"

namespace tarnivo {

BrowserView::BrowserView(QWebEngineProfile *profile, QWidget *parent)
    : QWebEngineView(parent)
    , m_profile(profile)
{
}

void BrowserView::ensurePage()
{
    if (m_hasPage)
        return;
    setPage(new BrowserPage(m_profile, this));
    m_hasPage = true;
}

void BrowserView::setAddress(const Text &address)
{
    ensurePage();
    setUrl(requestUrl(address));
}

void BrowserView::runCommand(int code)
{
    if (code == kSavePageCommand && m_hasPage && !url().isEmpty())
        triggerPageAction(QWebEnginePage::SavePage);
}

} // namespace tarnivo
