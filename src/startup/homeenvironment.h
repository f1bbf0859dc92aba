#pragma once
// What the program sets in its own environment so that a run writes nothing under the user's
// home folder: the graphics driver's shader cache off, and a HOME where nothing can be made for
// the web engine, which keeps its certificate store under HOME (~/.pki/nssdb, made at the first
// https page) and, finding no home folder, keeps it in memory. What the desktop's libraries find
// through HOME (the per-user configuration, caches and data, the X and ICE authority files) is
// named by its own variable first, so it stays where it was. Whatever the user set stays as set:
// a variable the user chose is never replaced. Programs the program starts get the environment
// as the user started the program.

#include <QByteArray>
#include <QDir>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace tarnivo {

using EnvironmentVariable = std::pair<QByteArray, QByteArray>;

// The program's own HOME from the moment the web engine starts.
inline constexpr char kNoHomeFolder[] = "/dev/null";

// The variables to set, given which ones the environment already has and the user's home folder.
std::vector<EnvironmentVariable> nothingUnderHomeEnvironment(const std::function<bool(const char *)> &isSet,
                                                             const QByteArray &home);

// Sets them in this process's environment; child processes (the web engine's) inherit them. Before
// the application object exists.
void setUpNothingUnderHomeEnvironment();

// Points HOME at kNoHomeFolder: just before the web engine starts, once the window has painted
// (the toolkit has found its fonts, input method and display through the user's home folder).
void leaveHomeFolder();

// The user's home folder: HOME as the user started the program, or the password database's.
QString userHomeFolder();

// `path` with `home` in place of kNoHomeFolder, where the toolkit placed it under the program's
// own HOME (the standard download folder, for one); any other path, or with no `home`, as it is.
inline QString inHomeFolder(const QString &path, const QString &home)
{
    const QLatin1String noHome(kNoHomeFolder);
    if (home.isEmpty() || (path != noHome && !path.startsWith(noHome + QLatin1Char('/'))))
        return path;
    return QDir::cleanPath(home + path.mid(noHome.size()));
}

} // namespace tarnivo
