#include "startup/homeenvironment.h"

#include <QtGlobal>

namespace tarnivo {

std::vector<EnvironmentVariable> nothingUnderHomeEnvironment(const std::function<bool(const char *)> &isSet)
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
    return variables;
}

void setUpNothingUnderHomeEnvironment()
{
    const auto variables = nothingUnderHomeEnvironment(
        [](const char *name) { return qEnvironmentVariableIsSet(name); });
    for (const auto &[name, value] : variables)
        qputenv(name.constData(), value);
}

} // namespace tarnivo
