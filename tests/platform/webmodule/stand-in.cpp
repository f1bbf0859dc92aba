// A library in the place of the web views' one, with its entry point (TARNIVO_WITH_ENTRY_POINT)
// or without.

#include "platform/controls/webmodule.h"

#include <QtGlobal>

#ifdef TARNIVO_WITH_ENTRY_POINT
extern "C" Q_DECL_EXPORT const tarnivo::WebModule *tarnivo_web_module()
{
    static const tarnivo::WebModule module{nullptr, nullptr};
    return &module;
}
#else
extern "C" Q_DECL_EXPORT int tarnivo_something_else()
{
    return 1;
}
#endif
