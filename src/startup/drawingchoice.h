#pragma once
// How the windows and the web views draw. With a real GPU they draw through it; without one
// (no DRM render node, or only a driver that renders in software) OpenGL would only be emulated
// on the CPU, which costs the software GL driver's memory (LLVM and all) and is slower than
// drawing in software to begin with. A variable the user set always wins.
//
// The decisions read what they are given; setUpDrawing() gives them the machine and the
// environment.

#include "startup/chromiumflags.h"

#include <QByteArray>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnivo {

enum class Drawing { Gpu, Software };

// Gives the value of an environment variable, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string &name)>;

// renderNodeDrivers: the kernel driver behind each DRM render node (/dev/dri/renderD*).
// The user decides with QT_QUICK_BACKEND ("software" or any other back end) or by asking Mesa
// for software GL (LIBGL_ALWAYS_SOFTWARE).
Drawing chooseDrawing(const std::vector<std::string> &renderNodeDrivers, const EnvironmentLookup &environment);

// The variables to set before the application object exists: only those the user left unset.
std::vector<std::pair<std::string, std::string>> drawingEnvironment(Drawing drawing,
                                                                    const EnvironmentLookup &environment);

// Chromium flags of ours for that drawing, to go after the user's; none when the user's own
// flags already say how Chromium draws.
QByteArray drawingChromiumFlags(Drawing drawing, const ChromiumFlags &user);

// The kernel driver behind each DRM render node of this machine.
std::vector<std::string> renderNodeDrivers();

// Decides how windows and views draw, before the application object exists: sets the variables
// for it in this process's environment and returns the Chromium flags that go with it.
QByteArray setUpDrawing(const ChromiumFlags &user);

} // namespace tarnivo
