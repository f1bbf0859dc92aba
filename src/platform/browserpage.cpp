#include "browserpage.h"

#include <QDesktopServices>

namespace tarnivo {

namespace {

// Stands in for the new window just long enough to learn its first address, hands that to the
// default browser and goes away without loading anything.
class ExternalLinkPage final : public QWebEnginePage
{
public:
    ExternalLinkPage(QWebEngineProfile *profile, QObject *parent)
        : QWebEnginePage(profile, parent)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        if (!m_opened && url.isValid() && !url.isEmpty()) {
            m_opened = true;
            QDesktopServices::openUrl(url);
            deleteLater();
        }
        return false;
    }

private:
    bool m_opened = false;
};

} // namespace

BrowserPage::BrowserPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
}

QWebEnginePage *BrowserPage::createWindow(WebWindowType)
{
    return new ExternalLinkPage(profile(), this);
}

} // namespace tarnivo
