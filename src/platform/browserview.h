#pragma once
// An HTML browser view: setting its address starts loading that page and returns at once.
// Every view's page lives on the one shared profile; a view makes its page on first use, so
// views that never load anything cost next to nothing.

#include "text.h"

#include <QWebEngineView>

class QWebEngineProfile;

namespace tarnivo {

class BrowserView final : public QWebEngineView
{
    Q_OBJECT
public:
    BrowserView(QWebEngineProfile *profile, QWidget *parent = nullptr);

    void setAddress(const Text &address);
    // Code 6 saves the page the view shows; a view with no page has nothing to save.
    void runCommand(int code);
    bool hasPage() const { return m_hasPage; }

private:
    void ensurePage();

    QWebEngineProfile *m_profile = nullptr;
    bool m_hasPage = false;
};

} // namespace tarnivo
