#pragma once
// The web engine's side of the browser views, as the rest of the program reaches it. Qt WebEngine
// and all of the program that is built on it live in a library of their own (web/), which the
// program loads once its window has painted, or earlier where a view is needed first: the window
// does not wait for the dynamic loader to take in the web engine and the libraries it pulls in.

#include "runtime/runtimeservices.h"
#include "runtime/text.h"

#include <functional>

class QObject;
class QWebEngineProfile;
class QWidget;

namespace tarnivo {

// Gives the shared profile, making it on first use: the web engine starts only when it is needed.
using ProfileSource = std::function<QWebEngineProfile *()>;

// What a browser-view control asks of the web view it holds.
class WebView
{
public:
    virtual ~WebView() = default;

    virtual QWidget *widget() = 0;
    virtual void setAddress(const Text &address) = 0;
    // The address of the page the view shows, encoded; empty without one.
    virtual Text address() const = 0;
    virtual void runCommand(ViewCommand command) = 0;
    virtual void prepare() = 0;
};

// The library's entry points.
struct WebModule {
    // A web view, a child of `parent`, whose page lives on the profile `profile` gives.
    WebView *(*makeView)(QWidget *parent, ProfileSource profile);
    // The one shared profile: the object to delete when the program ends, and the web engine's
    // profile in it.
    QObject *(*makeProfile)(QWebEngineProfile **profile);
};

// The library, loaded on the first call. nullptr when it cannot be loaded (a warning in the
// logging category tarnivo.webviews says why): the views then stay empty.
const WebModule *webModule();

} // namespace tarnivo
