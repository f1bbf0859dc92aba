#!/usr/bin/python3
"""The program as a screen reader reads it: from the real AT-SPI bus, in a D-Bus session of its
own (run under dbus-run-session) with the accessibility bus and registry started here, and keys
pressed through the X server with xdotool.

Usage: tst_accessibilitybus.py PROGRAM
Every host the program asks for is mapped onto a local HTTP server on 127.0.0.1."""

import http.server
import os
import subprocess
import sys
import threading
import time
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

PROGRAM = None
TITLE = "Tarnivo—图片搜索"
PAGE = ("<html><head><title>结果页</title></head><body><h1>搜索结果标题</h1>"
        "<p>第一段文字</p><a href='/next'>下一页链接</a></body></html>").encode("utf-8")


class Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):  # noqa: N802
        body = PAGE if self.path != "/favicon.ico" else b""
        self.send_response(200 if body else 404)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def wait_for(what, timeout=30.0, step=0.2):
    end = time.monotonic() + timeout
    while True:
        try:
            value = what()
        except GLib.Error:
            value = None
        if value:
            return value
        if time.monotonic() > end:
            return value
        time.sleep(step)


def role_of(node):
    """A node's role by AT-SPI's name for it ("push button", "document web"), the same on every
    release: at-spi 2.56 (Debian 13) names the push button "button"."""
    role = node.get_role()
    return "push button" if role == Atspi.Role.PUSH_BUTTON else role.value_nick.replace("-", " ")


def text_of(node):
    """The whole text of a node with AT-SPI's text interface (newer PyGObject binds
    Accessible.get_text to the interface's getter, so it is called through the interface)."""
    return Atspi.Text.get_text(node, 0, -1)


def children(node):
    result = []
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            result.append(child)
    return result


def find_all(node, role=None, name=None, depth=12):
    found = []
    if depth < 0 or node is None:
        return found
    if (role is None or role_of(node) == role) and (name is None or node.get_name() == name):
        found.append(node)
    for child in children(node):
        found.extend(find_all(child, role, name, depth - 1))
    return found


def has_state(node, state):
    return node.get_state_set().contains(state)


def focused_objects(node):
    return [n for n in find_all(node, depth=14) if has_state(n, Atspi.StateType.FOCUSED)]


def named(nodes):
    return [(role_of(n), n.get_name()) for n in nodes]


def set_a11y_status(name, value):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", name, GLib.Variant("b", value))),
                  None, Gio.DBusCallFlags.NONE, 5000, None)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=20)


class Program:
    """The program started against the local server; `screen_reader` as the session says."""

    def __init__(self, port, screen_reader):
        set_a11y_status("ScreenReaderEnabled", screen_reader)
        set_a11y_status("IsEnabled", screen_reader)
        env = dict(os.environ)
        env["QTWEBENGINE_CHROMIUM_FLAGS"] = f'--host-resolver-rules="MAP * 127.0.0.1:{port}"'
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        self.process = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.output = b""

    def engine_started(self):
        """Whether the web engine's processes, which start once the window has painted, run."""
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat", "rb") as stat:
                    parent = int(stat.read().rsplit(b")", 1)[1].split()[1])
                with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                    command = cmdline.read()
            except (OSError, ValueError, IndexError):
                continue
            if parent == self.process.pid and b"QtWebEngineProcess" in command:
                return True
        return False

    def application(self):
        desktop = Atspi.get_desktop(0)
        for app in children(desktop):
            if app.get_name() == "Tarnivo" and app.get_process_id() == self.process.pid:
                return app
        return None

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
        try:
            self.output, _ = self.process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.output, _ = self.process.communicate()


class AccessibilityBusTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

        def launched():
            reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", GLib.Variant("(s)", ("org.a11y.Bus",)), None,
                                  Gio.DBusCallFlags.NONE, 5000, None)
            return reply.unpack()[0]
        assert wait_for(launched, 20), "no accessibility bus"
        cls.registry = subprocess.Popen(["/usr/libexec/at-spi2-registryd", "--use-gnome-session"])
        assert wait_for(cls.registry_running, 60), "no accessibility registry"
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()

    @staticmethod
    def registry_running():
        address = Gio.bus_get_sync(Gio.BusType.SESSION, None).call_sync(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, None,
            Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        try:
            return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "NameHasOwner", GLib.Variant("(s)", ("org.a11y.atspi.Registry",)), None,
                                 Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        finally:
            bus.close_sync(None)

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        for process in (cls.registry, cls.launcher):
            process.terminate()
            process.wait(timeout=10)

    def start(self, screen_reader=True):
        program = Program(self.server.server_address[1], screen_reader)
        self.addCleanup(program.close)
        app = wait_for(program.application, 30)
        self.assertIsNotNone(app, "the program never appeared on the bus")
        frame = wait_for(lambda: next((w for w in children(app) if w.get_name() == TITLE), None), 30)
        self.assertIsNotNone(frame)
        # A bare X server has no window manager: give the window the keyboard as one would.
        xdotool("search", "--sync", "--name", TITLE, "windowfocus", "--sync")
        return program, app, frame

    def query_box(self, frame):
        boxes = find_all(frame, "text", "搜索内容")
        self.assertEqual(len(boxes), 1)
        return boxes[0]

    def selected_tab(self, frame):
        # Qt names the tab strip after its current tab.
        strips = find_all(frame, "page tab list")
        return strips[0].get_name() if len(strips) == 1 else None

    def test_main_window(self):
        program, app, frame = self.start()
        # One top-level window: the frame, named by its title; nothing of the web engine's.
        self.assertEqual([(role_of(w), w.get_name()) for w in children(app)], [("frame", TITLE)])
        self.assertTrue(has_state(frame, Atspi.StateType.SHOWING))

        bars = find_all(frame, "status bar")
        self.assertEqual(len(bars), 1)
        self.assertEqual([(role_of(p), p.get_name()) for p in children(bars[0])],
                         [("label", "欢迎使用 Tarnivo"), ("label", "状态：准备搜索")])

        box = self.query_box(frame)
        labels = [r for r in box.get_relation_set() if r.get_relation_type() == Atspi.RelationType.LABELLED_BY]
        self.assertEqual([r.get_target(0).get_name() for r in labels], ["搜索内容"])
        self.assertTrue(wait_for(lambda: has_state(box, Atspi.StateType.FOCUSED), 10), "the query box has no focus")

        buttons = {b.get_name(): b for b in find_all(frame, "push button") if b.get_name() in ("全搜", "搜本页")}
        self.assertEqual(sorted(buttons), ["全搜", "搜本页"])
        self.assertTrue(has_state(buttons["全搜"], Atspi.StateType.ENABLED))
        self.assertFalse(has_state(buttons["搜本页"], Atspi.StateType.ENABLED))
        self.assertEqual([m.get_name() for m in children(find_all(frame, "menu bar")[0])],
                         ["文件", "页面", "搜索", "帮助"])
        tabs = find_all(frame, "page tab")
        self.assertEqual([t.get_name() for t in tabs],
                         ["百度", "Google", "雅虎", "网易", "新浪", "搜狐", "Tom", "中搜", "一搜", "Lumeca"])
        # The strip takes no focus: the current tab is selected, no tab claims the focus that the
        # query box has.
        self.assertEqual([t.get_name() for t in tabs if has_state(t, Atspi.StateType.SELECTED)], ["百度"])
        self.assertEqual([t.get_name() for t in tabs if has_state(t, Atspi.StateType.FOCUSED)], [])
        self.assertEqual([l.get_name() for l in find_all(frame, "link")], ["点击进入免费赚钱"])

        # Real key presses: typing reaches the query box, the tab keys switch tabs, wrapping.
        before = text_of(box)
        xdotool("key", "--clearmodifiers", "End")
        xdotool("type", "--delay", "20", "xyz")
        self.assertTrue(wait_for(lambda: text_of(box) == before + "xyz", 10), text_of(box))
        for keys, expected in (("ctrl+Tab", "Google"), ("ctrl+shift+Tab", "百度"), ("ctrl+Prior", "Lumeca"),
                               ("ctrl+Next", "百度"), ("ctrl+Next", "Google")):
            xdotool("key", keys)
            self.assertTrue(wait_for(lambda: self.selected_tab(frame) == expected, 10),
                            f"{keys}: {self.selected_tab(frame)}")
        # F10 makes the first menu current, Enter opens it; Escape twice backs out.
        xdotool("key", "F10")
        file_menu = find_all(frame, "menu item", "文件")[0]
        popup = children(file_menu)[0]
        self.assertTrue(wait_for(lambda: has_state(find_all(frame, "menu bar")[0], Atspi.StateType.FOCUSED), 10))
        self.assertFalse(has_state(popup, Atspi.StateType.SHOWING))
        xdotool("key", "Return")
        self.assertTrue(wait_for(lambda: has_state(popup, Atspi.StateType.SHOWING), 10))
        xdotool("key", "Escape", "Escape")
        self.assertTrue(wait_for(lambda: not has_state(popup, Atspi.StateType.SHOWING), 10))
        self.assertTrue(wait_for(lambda: has_state(box, Atspi.StateType.FOCUSED), 10))

    def documents(self, frame):
        return find_all(frame, "document web")

    def document_of(self, frame, view):
        """The page's document in the view named `view`; None unless there is exactly one."""
        documents = [d for f in find_all(frame, "filler", view) for d in children(f)
                     if role_of(d) == "document web"]
        return documents[0] if len(documents) == 1 else None

    def search_all(self, frame):
        button = [b for b in find_all(frame, "push button", "全搜")][0]
        names = [button.get_action_name(i) for i in range(button.get_n_actions())]
        self.assertIn("Press", names)
        button.do_action(names.index("Press"))

    def page_content(self, document):
        return {(role_of(n), n.get_name()) for n in find_all(document, depth=8)
                if role_of(n) in ("heading", "link")}

    def test_pages_are_read_with_a_screen_reader(self):
        program, app, frame = self.start(screen_reader=True)
        self.search_all(frame)
        expected = {("heading", "搜索结果标题"), ("link", "下一页链接")}


        def read(*views):
            found = []
            for view in views:
                document = self.document_of(frame, view)
                found.append(self.page_content(document) if document else None)
            return found

        def all_read(*views):
            return all(content is not None and expected <= content for content in read(*views))
        # The advert strip and the current tab's view.
        self.assertTrue(wait_for(lambda: all_read("广告", "百度"), 60), read("广告", "百度"))
        # Another tab's page is there once its tab shows.
        xdotool("key", "ctrl+Tab")
        self.assertTrue(wait_for(lambda: self.selected_tab(frame) == "Google", 10))
        self.assertTrue(wait_for(lambda: all_read("Google"), 60), read("Google"))

    def test_one_object_claims_the_focus(self):
        # With eleven pages loaded, only what has the keyboard focus says it is focused: the query
        # box at start and after a tab key, then each control Tab reaches, into a page's link.
        program, app, frame = self.start(screen_reader=True)
        self.search_all(frame)

        def focused():
            return focused_objects(frame)

        def document_of(view):
            document = self.document_of(frame, view)
            return document if document and self.page_content(document) else None
        self.assertIsNotNone(wait_for(lambda: document_of("百度"), 60), "the showing page was never read")
        self.assertTrue(wait_for(lambda: len(self.documents(frame)) == 11, 60), len(self.documents(frame)))
        self.assertEqual(named(focused()), [("text", "搜索内容")])
        xdotool("key", "ctrl+Tab")
        self.assertIsNotNone(wait_for(lambda: document_of("Google"), 60), "Google's page was never read")
        self.assertEqual(named(focused()), [("text", "搜索内容")])

        # Tab on through the controls into a page: one object at every step.
        xdotool("key", "Tab")
        self.assertTrue(wait_for(lambda: named(focused()) == [("push button", "全搜")], 10), named(focused()))
        now = []
        for _ in range(3):
            before = named(focused())
            xdotool("key", "Tab")

            def moved_on():
                found = focused()
                return found if len(found) == 1 and named(found) != before else None
            now = wait_for(moved_on, 10)
            self.assertIsNotNone(now, f"after {before}: {named(focused())}")
            if role_of(now[0]) == "link":
                break
        self.assertEqual(named(now), [("link", "下一页链接")])
        holder = now[0].get_parent()
        while holder is not None and role_of(holder) != "document web":
            holder = holder.get_parent()
        self.assertIsNotNone(holder, "the focused link is in no page")

    def test_screen_reader_started_later(self):
        # The usual way: the session's accessibility bus is up with nothing enabled, the program
        # starts, and then the user starts a screen reader, which sets ScreenReaderEnabled.
        program = Program(self.server.server_address[1], screen_reader=False)
        self.addCleanup(program.close)
        xdotool("search", "--sync", "--name", TITLE)
        # Started, its web engine too.
        self.assertTrue(wait_for(program.engine_started, 60), "the program's web engine did not start")
        self.assertIsNone(program.application())
        set_a11y_status("ScreenReaderEnabled", True)
        app = wait_for(program.application, 30)
        self.assertIsNotNone(app, "the program did not join the bus when the screen reader started")
        frame = wait_for(lambda: next((w for w in children(app) if w.get_name() == TITLE), None), 30)
        self.assertIsNotNone(frame)
        self.query_box(frame)
        self.assertEqual(sorted(b.get_name() for b in find_all(frame, "push button")
                                if b.get_name() in ("全搜", "搜本页")), ["全搜", "搜本页"])
        self.search_all(frame)

        def showing_page():
            document = self.document_of(frame, "百度")
            return self.page_content(document) if document else None
        self.assertTrue(wait_for(lambda: ("heading", "搜索结果标题") in (showing_page() or ()), 60),
                        showing_page())
        # Joined late, the pages claim the focus no more than at start.
        xdotool("search", "--sync", "--name", TITLE, "windowfocus", "--sync")
        self.assertTrue(wait_for(lambda: named(focused_objects(frame)) == [("text", "搜索内容")], 10),
                        named(focused_objects(frame)))

    def test_pages_cost_nothing_without_one(self):
        # No screen reader: Qt's accessibility is off, and the program is not on the bus at all,
        # so nothing of the pages can be read; the check is that it stays off it while loading.
        program = Program(self.server.server_address[1], screen_reader=False)
        self.addCleanup(program.close)
        # Its web engine started, which the window waits for: nothing that could join the bus is
        # still to come.
        self.assertTrue(wait_for(program.engine_started, 60), "the program's web engine did not start")
        self.assertIsNone(program.application())
        self.assertIsNone(program.process.poll())

    def current_menu_items(self, app):
        """The names of the menu items that have the focus: the menu bar's, and an open menu's."""
        return [n.get_name() for n in find_all(app, "menu item")
                if has_state(n, Atspi.StateType.FOCUSED)]

    def test_about_window(self):
        program, app, frame = self.start()
        # From the keyboard: F10 makes 文件 current, Left wraps round to 帮助, Up opens it on its
        # first item, Up again wraps to its last, 关于.
        # Each key once the program has answered the last: the menu item it made current has the
        # focus.
        for key, current in (("F10", "文件"), ("Left", "帮助"), ("Up", "帮助内容"), ("Up", "关于")):
            xdotool("key", key)
            self.assertTrue(wait_for(lambda: current in self.current_menu_items(app), 10),
                            (key, self.current_menu_items(app)))
        xdotool("key", "Return")
        dialog = wait_for(lambda: next((w for w in children(app) if role_of(w) == "dialog"), None), 20)
        self.assertIsNotNone(dialog)
        self.assertEqual(dialog.get_name(), "关于")
        self.assertEqual(sorted((role_of(w), w.get_name()) for w in children(app)),
                         [("dialog", "关于"), ("frame", TITLE)])
        self.assertTrue(has_state(dialog, Atspi.StateType.MODAL))
        names = {n.get_name() for n in find_all(dialog, "label")}
        for text in ("Tarnivo", "作者：林书扬", "Mail：lin@lumeca.com", "一键搜天下，万象尽眼前"):
            self.assertIn(text, names)
        back = find_all(dialog, "push button", "返回")
        self.assertEqual(len(back), 1)
        xdotool("search", "--sync", "--name", "^关于$", "windowfocus", "--sync")
        self.assertTrue(wait_for(lambda: has_state(back[0], Atspi.StateType.FOCUSED), 10))
        xdotool("key", "Escape")
        self.assertTrue(wait_for(lambda: [role_of(w) for w in children(app)] == ["frame"], 10),
                        [(role_of(w), w.get_name()) for w in children(app)])


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
