"""What the programs run in: an Xvfb of their own, and a D-Bus session with AT-SPI's
accessibility bus saying a screen reader is on."""

import os
import re
import subprocess

from measure import wait_until


def start_accessibility_bus(env):
    """A D-Bus session of its own with AT-SPI's accessibility bus and registry, saying that an
    assistive technology (a screen reader) is active. Returns the environment that reaches it and
    the processes to end afterwards, the session's bus last."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                           text=True)
    env = dict(env, DBUS_SESSION_BUS_ADDRESS=bus.stdout.readline().strip())
    processes = [bus]

    def send(*arguments):
        return subprocess.run(["dbus-send", "--session", "--print-reply", *arguments], env=env, capture_output=True,
                              text=True, timeout=10).stdout

    try:
        processes.insert(0, subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env))
        if not wait_until(lambda: "true" in send("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"), 20, 0.1):
            raise RuntimeError("no accessibility bus")
        processes.insert(0, subprocess.Popen(["/usr/libexec/at-spi2-registryd", "--use-gnome-session"], env=env))
        for name in ("IsEnabled", "ScreenReaderEnabled"):
            send("--dest=org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                 "string:org.a11y.Status", f"string:{name}", "variant:boolean:true")
            if "true" not in send("--dest=org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Get",
                                  "string:org.a11y.Status", f"string:{name}"):
                raise RuntimeError(f"the accessibility bus does not say {name}")
    except BaseException:
        stop_processes(processes)
        raise
    return env, processes


def stop_processes(processes):
    for process in processes:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def on_accessibility_bus(env, pid):
    """Whether process pid stands on the accessibility bus as an application (the AT-SPI registry's
    desktop lists it): its toolkit has taken the session's word that an assistive technology is
    active."""
    def send(address, *arguments):
        return subprocess.run(["dbus-send", address, "--print-reply", *arguments], env=env, capture_output=True,
                              text=True, timeout=10).stdout

    found = re.search(r'string "([^"]+)"', send("--session", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                                 "org.a11y.Bus.GetAddress"))
    if not found:
        return False
    bus = "--bus=" + found.group(1)
    applications = send(bus, "--dest=org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                        "org.a11y.atspi.Accessible.GetChildren")
    for name in re.findall(r'string "(:[0-9.]+)"', applications):
        owner = send(bus, "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.GetConnectionUnixProcessID", f"string:{name}")
        if re.search(rf"uint32 {pid}\b", owner):
            return True
    return False


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()
