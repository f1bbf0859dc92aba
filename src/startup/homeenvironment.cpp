#include "startup/homeenvironment.h"

#include "startup/processenvironment.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace tarnivo {

namespace {

QString passwordDatabaseHome()
{
#ifdef Q_OS_UNIX
    if (const passwd *entry = getpwuid(geteuid()); entry && entry->pw_dir)
        return QDir::cleanPath(QFile::decodeName(entry->pw_dir));
#endif
    return {};
}

// HOME as the environment has it, when it names a folder as a path from the root.
QString absoluteHome(const QString &home)
{
    return !home.isEmpty() && QDir::isAbsolutePath(home) && home != QLatin1String(kNoHomeFolder) ? QDir::cleanPath(home)
                                                                                                 : QString();
}

} // namespace

std::vector<EnvironmentVariable> nothingUnderHomeEnvironment(const std::function<bool(const char *)> &isSet,
                                                             const QByteArray &home)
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
    if (home.isEmpty())
        return variables;
    // Each where its library looks without the variable: XDG's base directories, libxcb's and
    // libICE's authority files.
    static const std::pair<const char *, const char *> kFoundThroughHome[] = {
        {"XDG_CONFIG_HOME", "/.config"},     {"XDG_CACHE_HOME", "/.cache"},  {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_STATE_HOME", "/.local/state"}, {"XAUTHORITY", "/.Xauthority"}, {"ICEAUTHORITY", "/.ICEauthority"},
    };
    for (const auto &[name, underHome] : kFoundThroughHome)
        if (!isSet(name))
            variables.emplace_back(name, home + underHome);
    return variables;
}

void setUpNothingUnderHomeEnvironment()
{
    const auto variables = nothingUnderHomeEnvironment([](const char *name) { return qEnvironmentVariableIsSet(name); },
                                                       QFile::encodeName(userHomeFolder()));
    for (const auto &[name, value] : variables)
        qputenv(name.constData(), value);
}

void leaveHomeFolder()
{
    qputenv("HOME", kNoHomeFolder);
}

QString userHomeFolder()
{
    const QString home = absoluteHome(startEnvironment().value(QStringLiteral("HOME")));
    return home.isEmpty() ? passwordDatabaseHome() : home;
}

} // namespace tarnivo
