#include "platform/controls/webmodule.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <cstdio>

#include <dlfcn.h>

namespace tarnivo {

namespace {

constexpr char kEntryPoint[] = "tarnivo_web_module";

using Entry = const WebModule *(*)();

const WebModule *load()
{
    // A program (a test) that links the library has the entry point already; loading the same
    // library again from another path would make a second engine.
    if (auto entry = reinterpret_cast<Entry>(dlsym(RTLD_DEFAULT, kEntryPoint)))
        return entry();
    const QByteArray path = QFile::encodeName(QCoreApplication::applicationDirPath()
                                              + QStringLiteral("/" TARNIVO_WEB_MODULE_PATH));
    void *library = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "tarnivo: the browser views cannot work: %s\n", dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<Entry>(dlsym(library, kEntryPoint));
    if (!entry) {
        std::fprintf(stderr, "tarnivo: the browser views cannot work: %s has no %s\n", path.constData(), kEntryPoint);
        return nullptr;
    }
    // Never unloaded: the engine's threads and its exit handlers live in it until the end.
    return entry();
}

} // namespace

const WebModule *webModule()
{
    static const WebModule *const module = load();
    return module;
}

} // namespace tarnivo
