#include "startup/drawingchoice.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tarnivo {

namespace {

// Kernel drivers that give a render node but draw on the CPU.
constexpr std::array<std::string_view, 3> kSoftwareDrivers{"vgem", "vkms", "simpledrm"};

bool isSoftwareDriver(const std::string &driver)
{
    return std::find(kSoftwareDrivers.begin(), kSoftwareDrivers.end(), driver) != kSoftwareDrivers.end();
}

bool isSetTrue(const std::optional<std::string> &value)
{
    return value && !value->empty() && *value != "0" && *value != "false";
}

} // namespace

Drawing chooseDrawing(const std::vector<std::string> &renderNodeDrivers, const EnvironmentLookup &environment)
{
    if (const std::optional<std::string> backend = environment("QT_QUICK_BACKEND"); backend && !backend->empty())
        return *backend == "software" ? Drawing::Software : Drawing::Gpu;
    if (isSetTrue(environment("LIBGL_ALWAYS_SOFTWARE")))
        return Drawing::Software;
    const bool gpu = std::any_of(renderNodeDrivers.begin(), renderNodeDrivers.end(),
                                 [](const std::string &driver) { return !isSoftwareDriver(driver); });
    return gpu ? Drawing::Gpu : Drawing::Software;
}

std::vector<std::pair<std::string, std::string>> drawingEnvironment(Drawing drawing,
                                                                    const EnvironmentLookup &environment)
{
    // Through the GPU, windows draw that way from the start: a browser view draws that way once it
    // has a page, and Qt would then make the window's native window anew, losing a close request
    // on its way to the old one. In software nothing in the window ever asks for OpenGL, so Qt
    // loads no GL driver at all.
    const std::vector<std::pair<std::string, std::string>> wanted = drawing == Drawing::Gpu
        ? std::vector<std::pair<std::string, std::string>>{{"QT_WIDGETS_RHI", "1"}}
        : std::vector<std::pair<std::string, std::string>>{
            {"QT_WIDGETS_RHI", "0"}, {"QT_QUICK_BACKEND", "software"}, {"QT_XCB_GL_INTEGRATION", "none"}};
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto &setting : wanted)
        if (!environment(setting.first))
            result.push_back(setting);
    return result;
}

std::string drawingChromiumFlags(Drawing drawing, const std::string &userFlags)
{
    if (drawing == Drawing::Gpu)
        return {};
    for (std::string_view own :
         {"--disable-gpu", "--use-gl", "--use-angle", "--ignore-gpu-blocklist", "--enable-gpu"}) {
        if (userFlags.find(own) != std::string::npos)
            return {};
    }
    return "--disable-gpu";
}

} // namespace tarnivo
