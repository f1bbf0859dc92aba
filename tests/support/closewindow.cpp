// tarnivo_closewindow [--timeout SECONDS] [--pid PID] TITLE
// Waits until a top-level window whose title contains TITLE (and, with --pid, that belongs to
// that process: tests share one display) is mapped, then asks it to close
// the way a window manager's close button does (WM_DELETE_WINDOW). Exit code 0 once the window
// is gone, 1 when no such window showed up or it stayed open in time. Tests use it to close the real program.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return result;
}

std::string property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 1024), nullptr);
    std::string value;
    if (reply) {
        value.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                     std::size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return value;
}

bool mapped(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// Top-level windows, and one level below them, where a window manager's frames keep the clients.
std::vector<xcb_window_t> candidates(xcb_connection_t *connection, xcb_window_t root)
{
    std::vector<xcb_window_t> windows;
    auto children = [&](xcb_window_t parent) {
        std::vector<xcb_window_t> list;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr);
        if (tree) {
            const xcb_window_t *child = xcb_query_tree_children(tree);
            list.assign(child, child + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        return list;
    };
    for (xcb_window_t top : children(root)) {
        windows.push_back(top);
        for (xcb_window_t inner : children(top))
            windows.push_back(inner);
    }
    return windows;
}

} // namespace

int main(int argc, char **argv)
{
    double timeout = 10;
    long pid = 0;
    const char *title = nullptr;
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--timeout") == 0 && index + 1 < argc)
            timeout = std::atof(argv[++index]);
        else if (std::strcmp(argv[index], "--pid") == 0 && index + 1 < argc)
            pid = std::atol(argv[++index]);
        else
            title = argv[index];
    }
    if (!title)
        return 2;

    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return 2;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int index = 0; index < screenNumber; ++index)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t netWmName = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(connection, "WM_DELETE_WINDOW");
    const xcb_atom_t netWmPid = atom(connection, "_NET_WM_PID");

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (std::chrono::steady_clock::now() < deadline) {
        for (xcb_window_t window : candidates(connection, root)) {
            std::string name = property(connection, window, netWmName, utf8);
            if (name.empty())
                name = property(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
            if (name.find(title) == std::string::npos || !mapped(connection, window))
                continue;
            if (pid != 0) {
                const std::string owner = property(connection, window, netWmPid, XCB_ATOM_CARDINAL);
                std::uint32_t ownerPid = 0;
                if (owner.size() == sizeof ownerPid)
                    std::memcpy(&ownerPid, owner.data(), sizeof ownerPid);
                if (ownerPid != std::uint32_t(pid))
                    continue;
            }
            // Stay connected until the window is gone, and ask again if it is still there after a
            // while: a request sent in the window's first moments on a loaded machine has been seen
            // to go unanswered when this tool disconnected right after sending it.
            int requests = 0;
            while (std::chrono::steady_clock::now() < deadline) {
                xcb_client_message_event_t event{};
                event.response_type = XCB_CLIENT_MESSAGE;
                event.format = 32;
                event.window = window;
                event.type = protocols;
                event.data.data32[0] = deleteWindow;
                event.data.data32[1] = XCB_CURRENT_TIME;
                xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
                xcb_flush(connection);
                ++requests;
                const auto retry = std::chrono::steady_clock::now() + std::chrono::seconds(3);
                while (std::chrono::steady_clock::now() < retry && mapped(connection, window))
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (!mapped(connection, window)) {
                    std::fprintf(stderr, "window 0x%x closed after %d request(s)\n", unsigned(window), requests);
                    xcb_disconnect(connection);
                    return 0;
                }
            }
            std::fprintf(stderr, "window 0x%x still open after %d request(s)\n", unsigned(window), requests);
            xcb_disconnect(connection);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    xcb_disconnect(connection);
    return 1;
}
