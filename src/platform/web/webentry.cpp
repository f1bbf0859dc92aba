// The library's one entry point, found by name when the program loads it.

#include "platform/controls/webmodule.h"
#include "platform/web/browserview.h"
#include "platform/web/pageprocessoutput.h"
#include "platform/web/webprofile.h"

#include <QtGlobal>

namespace {

tarnivo::WebView *makeView(QWidget *parent, tarnivo::ProfileSource profile)
{
    return new tarnivo::BrowserView(std::move(profile), parent);
}

QObject *makeProfile(QWebEngineProfile **profile)
{
    // The web engine starts with its first profile, and with it the process the page processes are
    // forked from.
    const tarnivo::PageProcessOutput pageProcesses;
    auto *made = new tarnivo::WebProfile;
    *profile = made->profile();
    return made;
}

constexpr tarnivo::WebModule kModule{makeView, makeProfile};

} // namespace

extern "C" Q_DECL_EXPORT const tarnivo::WebModule *tarnivo_web_module()
{
    return &kModule;
}
