#include "platform/controls/webmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QString>

// The library's entry point, by the name it exports. A program that links the library (a test)
// has it from the start, and must not load the library a second time from another path: that
// would make a second web engine. In the program itself, which does not link it, the weak
// reference stays null and the library is loaded from beside the program.
extern "C" const tarnivo::WebModule *tarnivo_web_module() __attribute__((weak));

namespace tarnivo {

namespace {

// Where the library was loaded from, or why it could not be: its warnings always go out, the rest
// only when the user asks for it (QT_LOGGING_RULES="tarnivo.webviews.debug=true").
Q_LOGGING_CATEGORY(lcWebViews, "tarnivo.webviews", QtWarningMsg)

constexpr char kEntryPoint[] = "tarnivo_web_module";

using Entry = const WebModule *(*)();

const WebModule *load()
{
    if (tarnivo_web_module) {
        qCDebug(lcWebViews) << "the web views' library is linked";
        return tarnivo_web_module();
    }
    QLibrary library(
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" TARNIVO_WEB_MODULE_PATH)));
    // Never unloaded: the web engine's threads and its exit handlers live in it until the end.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
    if (!library.load()) {
        // Where the file is not there at all, QLibrary names the last of the variants of its name
        // that it tried.
        if (!QFileInfo::exists(library.fileName())) {
            qCWarning(lcWebViews, "the browser views cannot work: %ls is missing", qUtf16Printable(library.fileName()));
            return nullptr;
        }
        qCWarning(lcWebViews, "the browser views cannot work: %ls", qUtf16Printable(library.errorString()));
        return nullptr;
    }
    auto entry = reinterpret_cast<Entry>(library.resolve(kEntryPoint));
    if (!entry) {
        qCWarning(lcWebViews, "the browser views cannot work: %ls has no %s", qUtf16Printable(library.fileName()),
                  kEntryPoint);
        return nullptr;
    }
    qCDebug(lcWebViews, "the web views' library is loaded from %ls", qUtf16Printable(library.fileName()));
    return entry();
}

} // namespace

const WebModule *webModule()
{
    static const WebModule *const module = load();
    return module;
}

} // namespace tarnivo
