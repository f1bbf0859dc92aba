#pragma once
// The control of a browser-view row: a place in the window, at the row's position and size,
// that holds the web view (web/'s BrowserView) once there is one. The window is built and
// shown before the web engine's library is loaded; the view inside is made when the library is
// there and the program sets the views up, or at once when the view is needed first (an address,
// a test asking for it).

#include "platform/controls/webmodule.h"
#include "runtime/text.h"

#include <QWidget>

namespace tarnivo {

class ViewSlot final : public QWidget
{
    Q_OBJECT
public:
    ViewSlot(ProfileSource profile, QWidget *parent = nullptr);

    // Starts loading the address in the view, making the view first where it is not made yet.
    void setAddress(const Text &address);
    // The address of the page the view shows; empty before it has one.
    Text address() const { return m_webView ? m_webView->address() : Text(); }
    // A view with no page has nothing to save.
    void runCommand(ViewCommand command);
    // Makes the view and sets up its page, without loading anything.
    void prepare();
    // The web view, made now if it is not made yet; nullptr where the library cannot load.
    QWidget *view();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    WebView *webView();

    ProfileSource m_profile;
    WebView *m_webView = nullptr; // a child widget: deleted with the slot
};

} // namespace tarnivo
