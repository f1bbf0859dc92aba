#pragma once
// The engine's view that a browser-view control holds, made now where the program has not made
// it yet (it does once the window has painted, or when a view is first needed).

#include "platform/controls/viewslot.h"
#include "platform/web/browserpage.h"
#include "platform/web/browserview.h"

#include <QList>
#include <QWidget>

namespace tarnivo::testing {

inline BrowserView *browserView(QWidget *control)
{
    auto *slot = qobject_cast<ViewSlot *>(control);
    return slot ? qobject_cast<BrowserView *>(slot->view()) : nullptr;
}

// Whether the view has made its page (its child), without making one as page() would.
inline bool hasPage(const BrowserView *view)
{
    return view->findChild<BrowserPage *>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

// The views of the controls among `parent`'s children (only its direct children, or all).
inline QList<BrowserView *> browserViews(const QWidget *parent,
                                         Qt::FindChildOptions options = Qt::FindChildrenRecursively)
{
    QList<BrowserView *> views;
    for (ViewSlot *slot : parent->findChildren<ViewSlot *>(options))
        if (BrowserView *view = browserView(slot))
            views.append(view);
    return views;
}

} // namespace tarnivo::testing
