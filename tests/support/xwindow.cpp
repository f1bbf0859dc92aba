// tarnivo_xwindow: what the tests and the benchmark ask of the X server, as a user's session
// would. Times are on CLOCK_MONOTONIC (what QElapsedTimer and Python's time.monotonic() read),
// so that they line up with an HTTP server's log.
//
//   tarnivo_xwindow close [--timeout SECONDS] [--pid PID] [TITLE]
//       Waits until a top-level window whose title contains TITLE (and, with --pid, that belongs
//       to that process: tests share one display) is mapped, then asks it to close the way a
//       window manager's close button does (WM_DELETE_WINDOW). Exit code 0 once the window is
//       gone, 1 when no such window showed up or it stayed open in time.
//   tarnivo_xwindow launch [--log FILE] [--quiet-ms N] [--timeout SECONDS] -- PROGRAM ARG...
//       Starts PROGRAM in a process group of its own and waits until a top-level window of that
//       process of at least 200 x 200 is mapped (told by the X server's MapNotify, the tree also
//       scanned every 5 ms), then until the process's main thread has been idle for N ms (default
//       100: under 2 ms of CPU in that span). Prints one JSON line and leaves the program running:
//         {"pid":..,"t0":..,"mapped_ms":..,"idle_ms":..,"window":..,"x":..,"y":..,"w":..,"h":..}
//       t0 is the monotonic time just before the fork; the other times count from it.
//   tarnivo_xwindow click X Y
//       Moves the pointer to (X, Y) on the root window, presses and releases button 1 there
//       (XTEST), and prints the monotonic time just before the release went out: a button's
//       click happens on release.
//   tarnivo_xwindow icons WINDOW
//       Prints the size of each image in the window's _NET_WM_ICON (what a task bar and a window
//       manager's title bar show), one WIDTHxHEIGHT a line. Exit code 0 when it has one, 1 when none.

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void sleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

class Connection
{
public:
    Connection() : m_connection(xcb_connect(nullptr, &m_screenNumber))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int index = 0; index < m_screenNumber; ++index)
            xcb_screen_next(&screens);
        m_root = screens.data->root;
    }
    ~Connection() { xcb_disconnect(m_connection); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool ok() const { return m_root != XCB_WINDOW_NONE; }
    xcb_connection_t *get() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    xcb_atom_t atom(const char *name) const
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    // At most `units` 32-bit units of it.
    std::string property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, std::uint32_t units = 1024) const
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, units), nullptr);
        std::string value;
        if (reply) {
            value.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                         std::size_t(xcb_get_property_value_length(reply)));
            std::free(reply);
        }
        return value;
    }

    long pidOf(xcb_window_t window) const
    {
        const std::string owner = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        std::uint32_t pid = 0;
        if (owner.size() == sizeof pid)
            std::memcpy(&pid, owner.data(), sizeof pid);
        return long(pid);
    }

    std::string titleOf(xcb_window_t window) const
    {
        std::string name = property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
        if (name.empty())
            name = property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        return name;
    }

    // Viewable, and not an override-redirect window (a menu, a tooltip); its size when it is.
    std::optional<xcb_get_geometry_reply_t> viewable(xcb_window_t window) const
    {
        xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE
            && !attributes->override_redirect;
        std::free(attributes);
        if (!shown)
            return std::nullopt;
        xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(m_connection,
                                                                    xcb_get_geometry(m_connection, window), nullptr);
        if (!geometry)
            return std::nullopt;
        const xcb_get_geometry_reply_t result = *geometry;
        std::free(geometry);
        return result;
    }

    std::vector<xcb_window_t> children(xcb_window_t parent) const
    {
        std::vector<xcb_window_t> list;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, parent),
                                                            nullptr);
        if (tree) {
            const xcb_window_t *child = xcb_query_tree_children(tree);
            list.assign(child, child + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        return list;
    }

    // Top-level windows, and one level below them, where a window manager's frames keep the clients.
    std::vector<xcb_window_t> candidates() const
    {
        std::vector<xcb_window_t> windows;
        for (xcb_window_t top : children(m_root)) {
            windows.push_back(top);
            for (xcb_window_t inner : children(top))
                windows.push_back(inner);
        }
        return windows;
    }

    void askToClose(xcb_window_t window) const
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }

private:
    int m_screenNumber = 0;
    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

int closeWindow(int argc, char **argv)
{
    double timeout = 10;
    long pid = 0;
    const char *title = "";
    for (int index = 0; index < argc; ++index) {
        if (std::strcmp(argv[index], "--timeout") == 0 && index + 1 < argc)
            timeout = std::atof(argv[++index]);
        else if (std::strcmp(argv[index], "--pid") == 0 && index + 1 < argc)
            pid = std::atol(argv[++index]);
        else
            title = argv[index];
    }
    if (!*title && pid == 0)
        return 2;
    Connection x;
    if (!x.ok())
        return 2;

    const double deadline = now() + timeout;
    while (now() < deadline) {
        for (xcb_window_t window : x.candidates()) {
            if (x.titleOf(window).find(title) == std::string::npos || !x.viewable(window))
                continue;
            if (pid != 0 && x.pidOf(window) != pid)
                continue;
            // Stay connected until the window is gone, and ask again if it is still there after a
            // while: a request sent in the window's first moments on a loaded machine has been seen
            // to go unanswered when this tool disconnected right after sending it.
            int requests = 0;
            while (now() < deadline) {
                x.askToClose(window);
                ++requests;
                const double retry = now() + 3;
                while (now() < retry && x.viewable(window))
                    sleepMs(20);
                if (!x.viewable(window)) {
                    std::fprintf(stderr, "window 0x%x closed after %d request(s)\n", unsigned(window), requests);
                    return 0;
                }
            }
            std::fprintf(stderr, "window 0x%x still open after %d request(s)\n", unsigned(window), requests);
            return 1;
        }
        sleepMs(50);
    }
    return 1;
}

// The main thread's time on a CPU, in seconds; -1 once the process is gone.
double mainThreadCpu(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/schedstat", int(pid));
    FILE *file = std::fopen(path, "r");
    if (!file)
        return -1;
    unsigned long long ns = 0;
    const int read = std::fscanf(file, "%llu", &ns);
    std::fclose(file);
    return read == 1 ? double(ns) / 1e9 : -1;
}

struct Found {
    xcb_window_t window = XCB_WINDOW_NONE;
    int x = 0, y = 0, w = 0, h = 0;
};

// A viewable top-level window of pid, at least 200 x 200.
std::optional<Found> findWindow(const Connection &x, long pid)
{
    for (xcb_window_t window : x.children(x.root())) {
        const std::optional<xcb_get_geometry_reply_t> geometry = x.viewable(window);
        if (!geometry || geometry->width < 200 || geometry->height < 200 || x.pidOf(window) != pid)
            continue;
        xcb_translate_coordinates_reply_t *place = xcb_translate_coordinates_reply(
            x.get(), xcb_translate_coordinates(x.get(), window, x.root(), 0, 0), nullptr);
        Found found{window, place ? place->dst_x : 0, place ? place->dst_y : 0, geometry->width, geometry->height};
        std::free(place);
        return found;
    }
    return std::nullopt;
}

int launch(int argc, char **argv)
{
    const char *log = "/dev/null";
    double quiet = 0.100, timeout = 30;
    int first = 0;
    for (int index = 0; index < argc; ++index) {
        if (std::strcmp(argv[index], "--log") == 0 && index + 1 < argc)
            log = argv[++index];
        else if (std::strcmp(argv[index], "--quiet-ms") == 0 && index + 1 < argc)
            quiet = std::atof(argv[++index]) / 1000.0;
        else if (std::strcmp(argv[index], "--timeout") == 0 && index + 1 < argc)
            timeout = std::atof(argv[++index]);
        else if (std::strcmp(argv[index], "--") == 0) {
            first = index + 1;
            break;
        }
    }
    if (first == 0 || first >= argc) {
        std::fprintf(stderr, "tarnivo_xwindow launch: no program\n");
        return 2;
    }
    Connection x;
    if (!x.ok()) {
        std::fprintf(stderr, "tarnivo_xwindow: cannot open the display\n");
        return 2;
    }
    // Every map of a top-level window arrives as an event: no window is missed between scans.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.get(), x.root(), XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr)); // a round trip

    const double t0 = now();
    const pid_t pid = fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        setpgid(0, 0);
        const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        close(xcb_get_file_descriptor(x.get()));
        execvp(argv[first], argv + first);
        _exit(127);
    }
    setpgid(pid, pid);

    std::optional<Found> window;
    double mapped = -1, idle = -1;
    // The idle span: a start sample, moved forward while the main thread works.
    std::vector<std::pair<double, double>> samples; // time, CPU
    std::size_t anchor = 0;
    int tick = 0;
    while (now() - t0 < timeout) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "tarnivo_xwindow: the program ended before its window was idle\n");
            return 1;
        }
        if (mapped < 0) {
            bool check = false;
            while (xcb_generic_event_t *event = xcb_poll_for_event(x.get())) {
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
                    check = true;
                std::free(event);
            }
            // The events say when to look; a scan now and then covers a property set late.
            if (check || (++tick % 5) == 0) {
                window = findWindow(x, pid);
                if (window)
                    mapped = now();
            }
        }
        if (mapped >= 0) {
            const double t = now();
            const double cpu = mainThreadCpu(pid);
            if (cpu < 0)
                return 1;
            samples.emplace_back(t, cpu);
            while (anchor + 1 < samples.size() && cpu - samples[anchor].second >= 0.002)
                ++anchor;
            if (t - samples[anchor].first >= quiet) {
                idle = samples[anchor].first;
                break;
            }
        }
        sleepMs(1);
    }
    if (mapped < 0 || idle < 0) {
        std::fprintf(stderr, "tarnivo_xwindow: no idle window of pid %d within %.0f s\n", int(pid), timeout);
        std::printf("{\"pid\":%d,\"t0\":%.6f,\"mapped_ms\":null,\"idle_ms\":null}\n", int(pid), t0);
        return 1;
    }
    std::printf("{\"pid\":%d,\"t0\":%.6f,\"mapped_ms\":%.2f,\"idle_ms\":%.2f,\"window\":%u,"
                "\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d}\n",
                int(pid), t0, (mapped - t0) * 1000, (idle - t0) * 1000, unsigned(window->window), window->x, window->y,
                window->w, window->h);
    std::fflush(stdout);
    return 0;
}

int click(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    Connection x;
    if (!x.ok()) {
        std::fprintf(stderr, "tarnivo_xwindow: cannot open the display\n");
        return 2;
    }
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(x.get(), &xcb_test_id);
    if (!xtest || !xtest->present) {
        std::fprintf(stderr, "tarnivo_xwindow: the X server has no XTEST\n");
        return 2;
    }
    auto fake = [&](std::uint8_t type, std::uint8_t detail, std::int16_t px, std::int16_t py) {
        xcb_generic_error_t *error = xcb_request_check(
            x.get(), xcb_test_fake_input_checked(x.get(), type, detail, XCB_CURRENT_TIME, x.root(), px, py, 0));
        const bool ok = !error;
        std::free(error);
        return ok;
    };
    const auto px = std::int16_t(std::atoi(argv[0])), py = std::int16_t(std::atoi(argv[1]));
    if (!fake(XCB_MOTION_NOTIFY, 0, px, py))
        return 1;
    sleepMs(30);
    if (!fake(XCB_BUTTON_PRESS, 1, 0, 0))
        return 1;
    sleepMs(30);
    const double released = now();
    if (!fake(XCB_BUTTON_RELEASE, 1, 0, 0))
        return 1;
    std::printf("%.6f\n", released);
    return 0;
}

int icons(int argc, char **argv)
{
    if (argc != 1)
        return 2;
    Connection x;
    if (!x.ok()) {
        std::fprintf(stderr, "tarnivo_xwindow: cannot open the display\n");
        return 2;
    }
    const auto window = xcb_window_t(std::strtoul(argv[0], nullptr, 0));
    // Width, height, then width times height pixels, image after image.
    const std::string value = x.property(window, x.atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 1u << 20);
    std::vector<std::uint32_t> units(value.size() / 4);
    std::memcpy(units.data(), value.data(), units.size() * 4);
    int images = 0;
    for (std::size_t at = 0; at + 2 <= units.size();) {
        const std::uint64_t pixels = std::uint64_t(units[at]) * units[at + 1];
        if (pixels == 0 || at + 2 + pixels > units.size())
            break;
        std::printf("%ux%u\n", units[at], units[at + 1]);
        ++images;
        at += 2 + std::size_t(pixels);
    }
    return images > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    if (argc >= 2 && std::strcmp(argv[1], "close") == 0)
        return closeWindow(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "launch") == 0)
        return launch(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "click") == 0)
        return click(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "icons") == 0)
        return icons(argc - 2, argv + 2);
    std::fprintf(stderr,
                 "usage: tarnivo_xwindow close [--timeout SECONDS] [--pid PID] [TITLE]\n"
                 "       tarnivo_xwindow launch [--log FILE] [--quiet-ms N] [--timeout SECONDS] -- PROGRAM ARG...\n"
                 "       tarnivo_xwindow click X Y\n"
                 "       tarnivo_xwindow icons WINDOW\n");
    return 2;
}
