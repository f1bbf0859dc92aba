#pragma once
// What the program sets in its own environment so that a run writes nothing under the user's
// home folder: the graphics driver's shader cache off. Whatever the user set stays as set: a
// variable the user chose is never replaced. HOME and what is found through it (the per-user
// configuration, caches and data, the X and ICE authority files) stay as the user started the
// program: session management, the file dialogs' home folder, fonts and the desktop's certificate
// database depend on them.

#include <QByteArray>

#include <functional>
#include <utility>
#include <vector>

namespace tarnivo {

using EnvironmentVariable = std::pair<QByteArray, QByteArray>;

// The variables to set, given which ones the environment already has.
std::vector<EnvironmentVariable> nothingUnderHomeEnvironment(const std::function<bool(const char *)> &isSet);

// Sets them in this process's environment; child processes (the web engine's) inherit them. Before
// the application object exists.
void setUpNothingUnderHomeEnvironment();

} // namespace tarnivo
