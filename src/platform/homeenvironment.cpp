#include "homeenvironment.h"

#include <QFileInfo>
#include <QtGlobal>

namespace tarnivo {

std::vector<EnvironmentVariable> nothingUnderHomeEnvironment(const std::function<bool(const char *)> &isSet,
                                                             bool runtimeBusExists)
{
    std::vector<EnvironmentVariable> variables;
    // Mesa keeps compiled shaders in ~/.cache/mesa_shader_cache, found through the password
    // database, not HOME. A user who said anything about that cache keeps it as they said.
    if (!isSet("MESA_SHADER_CACHE_DISABLE") && !isSet("MESA_GLSL_CACHE_DISABLE") && !isSet("MESA_SHADER_CACHE_DIR")
        && !isSet("MESA_GLSL_CACHE_DIR")) {
        variables.emplace_back("MESA_SHADER_CACHE_DISABLE", "true");
        // The name older Mesa releases read.
        variables.emplace_back("MESA_GLSL_CACHE_DISABLE", "true");
    }
    // Without a session bus, libdbus would start one for the display and note it under ~/.dbus.
    // An address it cannot use means no bus, which is what there is.
    if (!isSet("DBUS_SESSION_BUS_ADDRESS") && !runtimeBusExists)
        variables.emplace_back("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    return variables;
}

void setUpNothingUnderHomeEnvironment()
{
    const QString runtimeDirectory = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool runtimeBus = !runtimeDirectory.isEmpty() && QFileInfo::exists(runtimeDirectory + QLatin1String("/bus"));
    const auto variables = nothingUnderHomeEnvironment([](const char *name) { return qEnvironmentVariableIsSet(name); },
                                                       runtimeBus);
    for (const auto &[name, value] : variables)
        qputenv(name.constData(), value);
}

} // namespace tarnivo
