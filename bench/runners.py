"""The runs: Tarnivo started, clicked and measured; Chromium started with the same eleven pages
in eleven tabs; the layout benchmark; the Xvfb they all run on."""

import json
import os
import re
import sys
import shutil
import subprocess
import tempfile
import time

from measure import (SETTLED_AFTER, distinct_kib, finish, idle_cpu_ms, largest_file, largest_mappings, memory_by_kind,
                     pages_by_process, process_tree, pss_kib, strays, wait_until)
from server import PAGE_BY_ADDRESS, RECORDER, all_loaded, page_requests
from sites import PAGES
from threadclock import ThreadClock

CLIENT_HEIGHT = 450               # the main window's client area; the menu bar lies above it
BUTTON = (496, 101, 56, 24)       # 按钮1 "全搜" in the client area: left, top, width, height
SETTLE = 2.0                      # after the last request of the pages, before measuring memory
COMPLETION = 3.0                  # 全搜 declares the search finished this long after the click
QUIET_MS = 500                    # start-up ends when the main thread has been idle this long
CLICK_DELAY = 1.0                 # a user's first click comes a while after the window is idle
CLICK_THREADS = ("NetworkService",)  # besides the main thread: the engine's network stack, in the browser process
CHROMIUM_FLAGS = ["--no-first-run", "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--disable-quic"]


def log(message):
    print(message, file=sys.stderr, flush=True)


class Client:
    def __init__(self, args, env):
        self.args, self.env = args, env

    def launch(self, command, logfile):
        out = subprocess.run([self.args.xwindow, "launch", "--log", logfile, "--quiet-ms", str(QUIET_MS), "--timeout", "60", "--"] + command,
                             env=self.env, capture_output=True, text=True)
        line = out.stdout.strip().splitlines()[-1] if out.stdout.strip() else "{}"
        result = json.loads(line)
        if out.returncode != 0 or result.get("mapped_ms") is None:
            if result.get("pid"):
                finish(result["pid"], process_tree(result["pid"]))
            raise RuntimeError(f"{command[0]} showed no idle window: {out.stderr.strip()} (log: {logfile})")
        return result


def click_search_all(args, env, x, y):
    """Clicks 按钮1 at (x, y); returns when it was clicked and when each of the eleven pages was
    asked for, or None for the pages if they were not all asked for within 20 s."""
    out = subprocess.run([args.xwindow, "click", str(x), str(y)], env=env, capture_output=True, text=True, check=True)
    pages = wait_until(lambda: (lambda f: f if len(f) == len(PAGES) else None)(page_requests(RECORDER.snapshot())),
                       20)
    return float(out.stdout.strip()), pages


def on_cpu(spent):
    """For a run's line: what the main and the network thread spent on a CPU on the way to the wire."""
    if not spent:
        return ""
    return f" (on a CPU: main thread {spent['main']:.1f} ms" + (
        f", network thread {spent['NetworkService']:.1f} ms)" if "NetworkService" in spent else ")")


def run_program(args, env, runs, logdir):
    client = Client(args, env)
    results = []
    for run in range(runs + 1):  # the first run only warms the file cache
        RECORDER.clear()
        started = client.launch([args.program], os.path.join(logdir, f"tarnivo-{run}.log"))
        pid = started["pid"]
        result = {"mapped": started["mapped_ms"], "idle": started["idle_ms"]}
        menu_height = started["h"] - CLIENT_HEIGHT
        x = started["x"] + BUTTON[0] + BUTTON[2] // 2
        y = started["y"] + menu_height + BUTTON[1] + BUTTON[3] // 2
        time.sleep(CLICK_DELAY)
        result["before_click_kib"] = pss_kib(process_tree(pid))
        result["before_click_distinct_kib"] = distinct_kib(process_tree(pid))
        result["before_click_processes"] = len(process_tree(pid))
        clock = ThreadClock(pid, CLICK_THREADS)
        try:
            clicked, pages = click_search_all(args, env, x, y)
        finally:
            clock.stop()
        if not pages:
            seen = page_requests(RECORDER.snapshot())
            finish(pid, process_tree(pid))
            raise RuntimeError(f"Tarnivo requested {len(seen)} of the {len(PAGES)} pages after the click "
                               f"at ({x}, {y}): {sorted(seen)}")
        result["click_to_wire"] = (max(pages.values()) - clicked) * 1000
        result["click_cpu"] = clock.spent_ms(clicked, max(pages.values()))
        result["click_to_parsed"] = (max(page_requests(RECORDER.snapshot(), "parsed").values()) - clicked) * 1000
        result["click_to_first"] = (min(pages.values()) - clicked) * 1000
        result["click_to_page"] = {name: (arrived - clicked) * 1000 for name, arrived in pages.items()}
        result["targets"] = sorted({(e.host, e.target) for e in RECORDER.snapshot()
                                    if PAGE_BY_ADDRESS.get((e.host, e.target.split("?", 1)[0]))})
        loaded = wait_until(lambda: all_loaded(RECORDER.snapshot())[0], 30)
        if not loaded:
            finish(pid, process_tree(pid))
            raise RuntimeError("Tarnivo did not load every picture of the pages")
        last = all_loaded(RECORDER.snapshot())[1]
        result["load"] = (last - clicked) * 1000
        # Settled: a while after the last request, and past the search's completion tick.
        time.sleep(max(SETTLE, clicked + COMPLETION + 0.5 - time.monotonic()))
        tree = process_tree(pid)
        result["processes"] = len(tree)
        result["pss_kib"] = pss_kib(tree)
        result["distinct_kib"] = distinct_kib(tree)
        tree_pages = pages_by_process(tree)
        result["kinds"] = memory_by_kind(tree_pages)
        result["largest_file"] = largest_file(tree_pages)
        result["mappings"] = largest_mappings(pid, tree)
        if run > 0 and (run == runs or args.idle_every_run):
            result["idle_cpu_ms"], result["idle_main_ms"], result["idle_threads"] = idle_cpu_ms(pid)
            measure_settled_idle(result, clicked, pid)
        result["unexpected"] = [f"{e.host}{e.target}" for e in RECORDER.snapshot() if e.status != 200]
        if run > 0:
            # The same search once more, every view set up and its process running: what is left of
            # the click is the engine's way from an address to the wire.
            RECORDER.clear()
            again, pages = click_search_all(args, env, x, y)
            result["again_to_wire"] = (max(pages.values()) - again) * 1000 if pages else None
            wait_until(lambda: all_loaded(RECORDER.snapshot())[0], 30)  # closed only once the pictures are in
        finish(pid, process_tree(pid), lambda: subprocess.run([args.xwindow, "close", "--timeout", "10", "--pid", str(pid)],
                                                          env=env, capture_output=True))
        if run > 0:
            results.append(result)
            log(f"  Tarnivo run {run}: window {result['mapped']:.0f} ms, idle {result['idle']:.0f} ms, "
                f"click-to-wire {result['click_to_wire']:.1f} ms{on_cpu(result['click_cpu'])}, "
                f"all loaded {result['load']:.0f} ms, "
                f"{result['pss_kib'] / 1024:.0f} MiB in {result['processes']} processes")
    return results


def measure_settled_idle(result, asked, pid, marker=None):
    """Idle CPU once the one-off work after loading is over (the pages' scripts and the engine's
    clean-up run for some seconds after the last picture): a window SETTLED_AFTER seconds after
    the pages were asked for, by the click or by Chromium's start."""
    time.sleep(max(0.0, asked + SETTLED_AFTER - time.monotonic()))
    result["settled_idle_cpu_ms"], result["settled_idle_main_ms"], result["settled_idle_threads"] = \
        idle_cpu_ms(pid, marker)


def chromium_command(args, profile, urls, port):
    command = [args.chromium, f"--user-data-dir={profile}"] + CHROMIUM_FLAGS
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    command += [f"--host-resolver-rules=MAP * 127.0.0.1:{port}"] + args.chromium_extra + urls
    return command


def run_chromium_startup(args, env, runs, logdir, port):
    client = Client(args, env)
    results = []
    for run in range(runs + 1):
        profile = tempfile.mkdtemp(prefix="bench-chromium-")
        try:
            started = client.launch(chromium_command(args, profile, ["about:blank"], port),
                                    os.path.join(logdir, f"chromium-start-{run}.log"))
            pid = started["pid"]
            finish(pid, process_tree(pid) + strays(profile, set()))
        finally:
            shutil.rmtree(profile, ignore_errors=True)
        if run > 0:
            results.append({"mapped": started["mapped_ms"], "idle": started["idle_ms"]})
            log(f"  Chromium start-up run {run}: window {started['mapped_ms']:.0f} ms, "
                f"idle {started['idle_ms']:.0f} ms")
    return results


def run_chromium_pages(args, env, runs, logdir, port):
    client = Client(args, env)
    urls = [address for _, _, _, address in PAGES]
    results = []
    for run in range(1, runs + 1):
        RECORDER.clear()
        profile = tempfile.mkdtemp(prefix="bench-chromium-")
        try:
            started = client.launch(chromium_command(args, profile, urls, port),
                                    os.path.join(logdir, f"chromium-pages-{run}.log"))
            pid = started["pid"]
            t0 = started["t0"]
            pages = wait_until(lambda: (lambda f: f if len(f) == len(PAGES) else None)(
                page_requests(RECORDER.snapshot())), 30)
            loaded = pages and wait_until(lambda: all_loaded(RECORDER.snapshot())[0], 30)
            if not loaded:
                seen = page_requests(RECORDER.snapshot())
                finish(pid, process_tree(pid) + strays(profile, set()))
                raise RuntimeError(f"Chromium requested {len(seen)} of the {len(PAGES)} pages, or not all pictures")
            result = {"tabs_to_wire": (max(pages.values()) - t0) * 1000,
                      "load": (all_loaded(RECORDER.snapshot())[1] - t0) * 1000}
            time.sleep(SETTLE)
            tree = process_tree(pid)
            extra = strays(profile, set(tree))
            result["processes"] = len(tree)
            result["strays"] = len(extra)
            result["pss_kib"] = pss_kib(tree + extra)
            result["distinct_kib"] = distinct_kib(tree + extra)
            tree_pages = pages_by_process(tree + extra)
            result["kinds"] = memory_by_kind(tree_pages)
            result["largest_file"] = largest_file(tree_pages)
            if run == runs or args.idle_every_run:
                result["idle_cpu_ms"], result["idle_main_ms"], result["idle_threads"] = idle_cpu_ms(pid, profile)
                measure_settled_idle(result, t0, pid, profile)
            result["unexpected"] = [f"{e.host}{e.target}" for e in RECORDER.snapshot() if e.status != 200]
            finish(pid, process_tree(pid) + strays(profile, set()))
        finally:
            shutil.rmtree(profile, ignore_errors=True)
        results.append(result)
        log(f"  Chromium pages run {run}: 11th page request {result['tabs_to_wire']:.0f} ms after start, "
            f"all loaded {result['load']:.0f} ms, {result['pss_kib'] / 1024:.0f} MiB in {result['processes']} "
            f"processes" + (f" (+{result['strays']} outside the tree)" if result["strays"] else ""))
    return results


def run_engine_floor(args, env, runs, logdir, count=len(PAGES)):
    """Qt WebEngine alone given the first `count` of the eleven addresses in one go (bench/enginefloor's
    tarnivo_enginefloor, with the program's profile and flags): how long the engine itself takes
    from the first address set to the last request, the floor under the program's click-to-wire.
    With one address it is what a single page costs the engine on its way to the wire."""
    addresses = [address for _, _, _, address in PAGES][:count]
    results = []
    for run in range(runs + 1):  # the first run only warms the file cache
        RECORDER.clear()
        with open(os.path.join(logdir, f"enginefloor-{count}-{run}.log"), "w") as errors:
            process = subprocess.Popen([args.engine_floor] + addresses, env=env, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=errors, text=True)
        clock = None
        try:
            if process.stdout.readline().strip() != "ready":
                raise RuntimeError(f"{args.engine_floor}: the views' renderers did not start (log: {errors.name})")
            clock = ThreadClock(process.pid, CLICK_THREADS)
            fields = process.stdout.readline().split()  # "set T0 MS"
            if len(fields) != 3 or fields[0] != "set":
                raise RuntimeError(f"{args.engine_floor} set no addresses (log: {errors.name})")
            start, setting = float(fields[1]), float(fields[2])
            pages = wait_until(lambda: (lambda f: f if len(f) == count else None)(
                page_requests(RECORDER.snapshot())), 20)
            if not pages:
                raise RuntimeError(f"{args.engine_floor}: {len(page_requests(RECORDER.snapshot()))} of the "
                                   f"{count} pages were asked for")
        finally:
            if clock:
                clock.stop()
            process.stdin.close()  # it ends when its input closes
            finish(process.pid, process_tree(process.pid), lambda: None)
            process.stdout.close()
            process.wait()
        if run > 0:
            results.append({"set_to_wire": (max(pages.values()) - start) * 1000, "setting": setting,
                            "set_cpu": clock.spent_ms(start, max(pages.values()))})
            if count == 1:
                log(f"  Qt WebEngine alone, one address, run {run}: its request "
                    f"{results[-1]['set_to_wire']:.1f} ms after it was set{on_cpu(results[-1]['set_cpu'])}")
            else:
                log(f"  Qt WebEngine alone run {run}: addresses set in {setting:.1f} ms, "
                    f"{count}th request {results[-1]['set_to_wire']:.1f} ms after the first was set"
                    f"{on_cpu(results[-1]['set_cpu'])}")
    return results


def anchor_pass(executable):
    out = subprocess.run([executable, "-minimumtotal", "500"], capture_output=True, text=True,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    found = {}
    for row, value in re.findall(r'RESULT : \S+:"([^"]+)":\s*\n\s*([0-9.e+-]+) msecs per iteration', out.stdout):
        found[row] = float(value) * 1000  # µs
    if out.returncode != 0 or not found:
        raise RuntimeError("the layout benchmark failed:\n" + out.stdout + out.stderr)
    return found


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
