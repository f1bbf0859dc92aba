#!/usr/bin/python3
"""The program as a screen reader user hears it: Debian's Orca, started before the program or
after it, under a window manager, in a D-Bus session of its own (run under dbus-run-session) with the
accessibility bus and registry started here. What Orca speaks is read from its debug file (its
SPEECH OUTPUT lines): no speech server needs to run. Orca writes that file through Python's
buffer, a screenful at a time, but a line at a time to a terminal: the file is a pseudo-terminal
read here. Keys are pressed through the X server with xdotool.

Usage: tst_screenreader.py PROGRAM"""

import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unittest

PROGRAM = None
TITLE = "Tarnivo—图片搜索"

# Each row: what is done, the keys pressed (none: the program's start), and the words Orca must
# speak after them, in that order. Rows run one after the other, each from where the last left.
ROWS = [
    ("start", [], [TITLE, "搜索内容", "Lumeca在线综合服务"]),
    ("Tab to the first button", ["Tab"], ["全搜", "button"]),
    ("F10 makes the first menu current", ["F10"], ["文件"]),
    ("Enter opens it", ["Return"], ["保存当前页"]),
    ("Escape twice goes back to the control", ["Escape", "Escape"], ["全搜", "button"]),
    ("Ctrl+Tab names the tab it makes current", ["ctrl+Tab"], ["Google"]),
    ("Ctrl+Shift+Tab back", ["ctrl+shift+Tab"], ["百度"]),
]


# The longest any part may take to answer: the first start of Orca, the program or the
# accessibility bus in a pristine root on a loaded two-core machine takes many seconds.
PATIENCE = 90.0


def wait_for(what, timeout=PATIENCE, step=0.2):
    end = time.monotonic() + timeout
    while True:
        value = what()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


class Session:
    """The accessibility bus and registry, the pseudo-terminal Orca's debug file is read from, and
    the processes started, stopped in reverse order."""

    @classmethod
    def start_session(cls):
        cls.processes = []
        cls.home = tempfile.TemporaryDirectory()
        cls.said = b""
        cls.lock = threading.Lock()
        cls.master, cls.slave = os.openpty()
        tty.setraw(cls.slave)
        threading.Thread(target=cls.read_speech, daemon=True).start()
        cls.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        # The bus is up once its launcher answers with the bus's address.
        address = wait_for(cls.accessibility_bus_address)
        if not address:
            raise AssertionError("the accessibility bus did not start")
        cls.start(["/usr/libexec/at-spi2-registryd", "--use-gnome-session"])
        if not wait_for(lambda: cls.has_owner(address, "org.a11y.atspi.Registry")):
            raise AssertionError("the accessibility registry did not start")

    @staticmethod
    def accessibility_bus_address():
        reply = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                                "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                               capture_output=True, text=True, timeout=30)
        found = re.search(r"'([^']+)'", reply.stdout) if reply.returncode == 0 else None
        return found.group(1) if found else None

    @staticmethod
    def has_owner(address, name):
        reply = subprocess.run(["gdbus", "call", "--address", address, "--dest", "org.freedesktop.DBus",
                                "--object-path", "/org/freedesktop/DBus", "--method",
                                "org.freedesktop.DBus.NameHasOwner", name],
                               capture_output=True, text=True, timeout=30)
        return reply.returncode == 0 and "true" in reply.stdout

    @classmethod
    def start_orca(cls, opening=None):
        """Starts Orca and waits until it is ready: it has said so, and, with `opening`, it has
        also spoken that (the focused window it opens with): keys pressed before are lost."""
        before = cls.offset()
        # Orca's settings and caches go into a home folder of its own.
        told = tempfile.TemporaryFile()
        cls.start(["orca", "--debug-file=" + os.ttyname(cls.slave)], env=dict(os.environ, HOME=cls.home.name),
                  output=told)
        if not wait_for(lambda: "Screen reader on" in cls.speech(before)):
            # Orca refuses to start beside another Orca of the same user, in any session.
            told.seek(0)
            raise AssertionError(f"Orca did not start: it said {cls.speech(before)!r}, and on its terminal "
                                 f"{told.read().decode('utf-8', 'replace').strip()!r}")
        if opening and not wait_for(lambda: opening in cls.speech(before)):
            raise AssertionError(f"Orca did not open with {opening}: it said {cls.speech(before)!r}")
        cls.settle()

    @classmethod
    def settle(cls, quiet=1.0):
        """Waits until Orca has said nothing for `quiet` seconds: done with what it was saying."""
        last, since = cls.offset(), time.monotonic()
        end = since + PATIENCE
        while time.monotonic() < end:
            time.sleep(0.1)
            now = cls.offset()
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return

    @classmethod
    def tearDownClass(cls):
        for process in reversed(cls.processes):
            if process.poll() is None:
                process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
        os.close(cls.slave)
        cls.home.cleanup()

    @classmethod
    def read_speech(cls):
        while True:
            try:
                chunk = os.read(cls.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            with cls.lock:
                cls.said += chunk

    @classmethod
    def start(cls, command, env=None, output=subprocess.DEVNULL):
        process = subprocess.Popen(command, env=env, stdout=output, stderr=output)
        cls.processes.append(process)
        return process

    @classmethod
    def speech(cls, offset):
        """What Orca spoke after `offset` bytes of its debug output, one utterance a line."""
        with cls.lock:
            text = cls.said[offset:].decode("utf-8", "replace")
        return "\n".join(re.findall(r"SPEECH OUTPUT: '(.*)'", text))

    @classmethod
    def offset(cls):
        with cls.lock:
            return len(cls.said)

    def start_program(self):
        env = dict(os.environ)
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        self.start([PROGRAM], env=env)

    def press(self, keys, words, what, timeout=30):
        """Presses `keys`, each once Orca has done with the last, and waits for Orca to speak
        `words`, in that order."""
        before = self.offset()
        for key in keys:
            subprocess.run(["xdotool", "key", key], check=True, timeout=20)
            self.settle(0.5)
        self.expect(before, words, what, timeout)

    def expect(self, before, words, what, timeout):
        """Waits for Orca to have spoken `words`, in that order, after `before`."""
        def spoken_in_order():
            said = self.speech(before)
            at = 0
            for word in words:
                at = said.find(word, at)
                if at < 0:
                    return False
                at += len(word)
            return True
        self.assertTrue(wait_for(spoken_in_order, timeout), f"{what}: Orca said {self.speech(before)!r}")
        # Orca done with the row before the next key.
        self.settle()


class ScreenReaderTest(Session, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.start_session()
        cls.start_orca()

    def test_speech_follows_the_focus(self):
        for what, keys, words in ROWS:
            with self.subTest(what):
                if not keys:
                    before = self.offset()
                    self.start_program()
                    self.expect(before, words, what, PATIENCE)
                else:
                    self.press(keys, words, what)


class ScreenReaderStartedLaterTest(Session, unittest.TestCase):
    """The usual way: the session's bus is up with nothing enabled, the program starts, and then
    the user starts Orca."""

    @classmethod
    def setUpClass(cls):
        cls.start_session()
        for name in ("IsEnabled", "ScreenReaderEnabled"):
            subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                            "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", name, "<false>"],
                           check=True, stdout=subprocess.DEVNULL, timeout=20)

    def test_program_is_heard(self):
        self.start_program()
        subprocess.run(["xdotool", "search", "--sync", "--name", TITLE], check=True, stdout=subprocess.DEVNULL,
                       timeout=PATIENCE)
        # Orca opens with the window that has the focus, the program's: then it hears keys.
        self.start_orca(opening=TITLE)
        self.press(["Tab"], ["全搜", "button"], "Tab to the first button")
        self.press(["F10"], ["文件"], "F10 makes the first menu current")


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
