#pragma once
// An HTML browser view: setting its address starts loading that page and returns at once.
// Every view's page lives on the one shared profile; a view makes its page when it is prepared
// or first used, and until then costs next to nothing. A view that is not showing is frozen once
// its page is quiet (loaded, and asking for nothing for a few seconds), and in any case half a
// minute after it was given its address; it wakes, as it was, when it shows.
//
// When the process that draws a view's page is killed, the view loads the address it was given
// last again, once for each address it is given: a view is never left blank for good, and a page
// that takes its process down every time does not take it down forever. Views may share such a
// process; each view whose page was in it loads again. A process that ended itself (it ran out of
// the memory a page may take, or crashed) shows a page that says so instead: the page would only
// do it again.
//
// A page whose script never yields keeps its process from taking the next address. When a view
// that was given an address before is given another, and its process does not answer a trivial
// script within a while, the view ends that process and loads the address in a new one. Such a
// page cannot be frozen either: a hidden view asks its process the same question before it
// freezes, and a process that does not answer is ended; the view shows a page that says so until
// it is given its next address.

#include "platform/controls/webmodule.h"
#include "runtime/text.h"

#include <QTimer>
#include <QWebEngineView>

namespace tarnivo {

class BrowserView final : public QWebEngineView, public WebView
{
    Q_OBJECT
public:
    BrowserView(ProfileSource profile, QWidget *parent = nullptr);

    QWidget *widget() override { return this; }
    void setAddress(const Text &address) override;
    Text address() const override { return url().toEncoded(); }
    // Code 6 saves the page the view shows; a view with no page has nothing to save.
    void runCommand(ViewCommand command) override;
    // Makes the view's page and its web contents now, which starts its renderer, without loading
    // anything: its first address then goes out at once.
    void prepare() override;

protected:
    // Qt's view makes a page of the default profile when it is first shown or hidden; until
    // this view has its own page there is nothing to show, so it does not let that happen.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // The engine's context menu, without what cannot work here: the page's source (it would need
    // a window of ours), and opening or saving a link that is not a web address.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void ensurePage();
    void noteActivity();
    // What the program ends a page's process for: to load the next address in a new one, to stop
    // a page that never yields while its view is hidden, or one that made the web engine keep too
    // much.
    enum class Ending { None, Reload, Stop, Spent };

    bool dueToFreeze() const;
    void freezeIfHidden();
    void thaw();
    void onRendererAnswered();
    void onRendererGone(QWebEnginePage::RenderProcessTerminationStatus status);
    void watchForHungRenderer();
    void askRenderer(Ending ifSilent);
    void checkProbeLater(quint64 probe, qint64 process);
    void endRenderer(Ending ending);

    ProfileSource m_profile;
    QUrl m_address; // the last address the view was given
    bool m_hasPage = false;
    bool m_loaded = false; // the last load finished
    bool m_quiet = false;  // the page has asked for nothing for a while
    QTimer m_quietTimer;
    QTimer m_freezeAnywayTimer;
    bool m_overdue = false; // half a minute has passed since the view was given its address
    bool m_reloadedAfterLoss = false;
    quint64 m_probe = 0; // the latest question to the page's process
    bool m_probeOutstanding = false;
    Ending m_probeEnding = Ending::None; // what a process silent to that question is ended for
    bool m_freezeOnAnswer = false;       // the view freezes once its process answers
    Ending m_ending = Ending::None;      // why the program is ending the page's process now
};

} // namespace tarnivo
