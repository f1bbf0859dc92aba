#include "startup/drawingchoice.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <filesystem>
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
    using Settings = std::vector<std::pair<std::string, std::string>>;
    const Settings wanted = drawing == Drawing::Gpu
        ? Settings{{"QT_WIDGETS_RHI", "1"}}
        : Settings{{"QT_WIDGETS_RHI", "0"}, {"QT_QUICK_BACKEND", "software"}, {"QT_XCB_GL_INTEGRATION", "none"}};
    Settings result;
    for (const auto &setting : wanted)
        if (!environment(setting.first))
            result.push_back(setting);
    return result;
}

QByteArray drawingChromiumFlags(Drawing drawing, const ChromiumFlags &user)
{
    if (drawing == Drawing::Gpu)
        return {};
    if (user.given({"use-gl", "use-angle", "ignore-gpu-blocklist"})
        || user.givenStartingWith({"disable-gpu", "enable-gpu"}))
        return {};
    return QByteArrayLiteral("--disable-gpu");
}

std::vector<std::string> renderNodeDrivers()
{
    std::vector<std::string> drivers;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string node = entry.path().filename().string();
        if (node.rfind("renderD", 0) != 0)
            continue;
        const std::filesystem::path driver = std::filesystem::read_symlink("/sys/class/drm/" + node + "/device/driver",
                                                                           error);
        drivers.push_back(error ? std::string() : driver.filename().string());
    }
    return drivers;
}

QByteArray setUpDrawing(const ChromiumFlags &user)
{
    const EnvironmentLookup environment = [](const std::string &name) -> std::optional<std::string> {
        if (!qEnvironmentVariableIsSet(name.c_str()))
            return std::nullopt;
        return qgetenv(name.c_str()).toStdString();
    };
    const Drawing drawing = chooseDrawing(renderNodeDrivers(), environment);
    for (const auto &[name, value] : drawingEnvironment(drawing, environment))
        qputenv(name.c_str(), QByteArray::fromStdString(value));
    return drawingChromiumFlags(drawing, user);
}

} // namespace tarnivo
