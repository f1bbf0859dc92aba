#!/usr/bin/env python3
"""Tarnivo beside Chromium, holding the same eleven pages: start-up, memory, click-to-wire,
idle CPU, and the cost of one anchor pass. Started by bench/run.sh, which installs and builds
what this needs; Python's standard library only.

Every host is mapped to a local server on 127.0.0.1 that answers the eleven addresses 全搜 loads
with the fixture pages of bench/pages/ and logs when each request arrives.
"""

import argparse
import array
import http.server
import json
import os
import re
import shutil
import signal
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from sites import PAGES, PICTURES_PER_PAGE, picture_path  # noqa: E402

PAGES_DIR = os.path.join(HERE, "pages")
CLIENT_HEIGHT = 450               # the main window's client area; the menu bar lies above it
BUTTON = (496, 101, 56, 24)       # 按钮1 "全搜" in the client area: left, top, width, height
SETTLE = 2.0                      # after the last request of the pages, before measuring memory
COMPLETION = 3.0                  # 全搜 declares the search finished this long after the click
QUIET_MS = 500                    # start-up ends when the main thread has been idle this long
CLICK_DELAY = 1.0                 # a user's first click comes a while after the window is idle
IDLE_SPAN = 5.0                   # the idle CPU measure
IDLE_GOAL_MS = 5.0                # "no CPU while idle": at most this over IDLE_SPAN
CHROMIUM_FLAGS = ["--no-first-run", "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--disable-quic"]


def log(message):
    print(message, file=sys.stderr, flush=True)


# ---------------------------------------------------------------------------- the server

class Recorder:
    def __init__(self):
        self.lock = threading.Lock()
        self.entries = []  # (monotonic time, host, target, status)

    def add(self, entry):
        with self.lock:
            self.entries.append(entry)

    def clear(self):
        with self.lock:
            self.entries = []

    def snapshot(self):
        with self.lock:
            return list(self.entries)


RECORDER = Recorder()
PAGE_BY_ADDRESS = {(host, path): name for name, host, path, _ in PAGES}
HOST_OF_PAGE = {name: host for name, host, _, _ in PAGES}


def read(path):
    with open(path, "rb") as f:
        return f.read()


CONTENT = {}
for _name, _host, _path, _ in PAGES:
    CONTENT[(_host, _path)] = ("text/html; charset=utf-8", read(os.path.join(PAGES_DIR, _name + ".html")))
    for _i in range(PICTURES_PER_PAGE):
        _picture = picture_path(_name, _i)
        CONTENT[(_host, _picture)] = ("image/png", read(os.path.join(PAGES_DIR, _picture[len("/thumbs/"):])))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        arrived = time.monotonic()
        host = (self.headers.get("Host") or "").split(":")[0].lower()
        path = self.path.split("?", 1)[0]
        found = CONTENT.get((host, path))
        RECORDER.add((arrived, host, self.path, 200 if found else 404))
        if found:
            kind, body = found
        else:
            kind, body = "text/plain", b"not here\n"
        self.send_response(200 if found else 404)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def page_requests(entries):
    """Arrival time of the first request of each of the eleven pages, by name."""
    first = {}
    for arrived, host, target, _ in entries:
        name = PAGE_BY_ADDRESS.get((host, target.split("?", 1)[0]))
        if name and name not in first:
            first[name] = arrived
    return first


def all_loaded(entries):
    seen = {(host, target.split("?", 1)[0]) for _, host, target, status in entries if status == 200}
    return len(seen) >= len(CONTENT), max((e[0] for e in entries), default=0.0)


def wait_until(predicate, timeout, step=0.005):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = predicate()
        if result:
            return result
        time.sleep(step)
    return None


# ---------------------------------------------------------------------------- processes

def parents():
    result = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name may hold spaces and parentheses: the fields start after the last ")".
        result[int(entry)] = int(stat[stat.rindex(")") + 2:].split()[1])
    return result


def process_tree(root):
    links = parents()
    tree, frontier = {root}, [root]
    while frontier:
        parent = frontier.pop()
        for pid, ppid in links.items():
            if ppid == parent and pid not in tree:
                tree.add(pid)
                frontier.append(pid)
    return sorted(p for p in tree if p in links)


def strays(marker, tree):
    """Processes that name marker on their command line and are not in tree (a browser's
    double-forked helpers)."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) not in tree:
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    if marker.encode() in f.read():
                        found.append(int(entry))
            except OSError:
                pass
    return found


def pss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total


def distinct_kib(pids):
    """Resident memory of pids with every physical page counted once, wherever it is shared:
    unlike PSS, it does not shrink when processes outside the tree map the same libraries."""
    present, frame = 1 << 63, (1 << 55) - 1
    frames = set()
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps") as f:
                lines = f.read().splitlines()
            pagemap = os.open(f"/proc/{pid}/pagemap", os.O_RDONLY)
        except OSError:
            continue
        try:
            start = end = 0
            for line in lines:
                first = line.split(" ", 1)[0]
                if "-" in first and not first.endswith(":"):
                    low, high = first.split("-")
                    start, end = int(low, 16), int(high, 16)
                elif line.startswith("Rss:") and int(line.split()[1]) > 0:
                    entries = array.array("Q")
                    data = os.pread(pagemap, (end - start) // 4096 * 8, start // 4096 * 8)
                    entries.frombytes(data[:len(data) // 8 * 8])
                    frames.update(e & frame for e in entries if e & present)
        except OSError:
            pass
        finally:
            os.close(pagemap)
    return len(frames) * 4


def cpu_ns(pids):
    """Time on a CPU of every thread of pids, by thread."""
    result = {}
    for pid in pids:
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for task in tasks:
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    result[(pid, int(task))] = int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    return result


def idle_cpu_ms(root, marker=None):
    """CPU time of the whole tree over IDLE_SPAN, and of the root's main thread alone."""
    def everything():
        pids = process_tree(root)
        return pids + (strays(marker, set(pids)) if marker else [])

    before = cpu_ns(everything())
    time.sleep(IDLE_SPAN)
    after = cpu_ns(everything())
    spent = {key: ns - before.get(key, 0) for key, ns in after.items()}
    return sum(spent.values()) / 1e6, spent.get((root, root), 0) / 1e6


def identity(pid):
    """The process's start time, which tells it from a later process given the same id; None
    once it is gone or a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(") ", 1)[1].split()
    except (OSError, IndexError):
        return None
    return None if fields[0] == "Z" else fields[19]


def finish(pid, tree, politely=None):
    """Ends a measured process and everything it started, and waits until all of it is gone.
    Only the very processes it started are signalled, never a later one that got the same id."""
    started = {p: identity(p) for p in [pid] + tree}
    started = {p: ident for p, ident in started.items() if ident}

    def ours(p):
        return p in started and identity(p) == started[p]

    if politely:
        politely()
    elif ours(pid):
        os.kill(pid, signal.SIGTERM)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and ours(pid):
        try:
            os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            pass
        time.sleep(0.02)
    for p in started:
        if ours(p):
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass
    wait_until(lambda: not any(ours(p) for p in started), 10, 0.02)


# ---------------------------------------------------------------------------- one client

class Client:
    def __init__(self, args, env):
        self.args, self.env = args, env

    def launch(self, command, logfile):
        out = subprocess.run([self.args.xprobe, "launch", "--log", logfile, "--quiet-ms", str(QUIET_MS), "--timeout", "60", "--"] + command,
                             env=self.env, capture_output=True, text=True)
        line = out.stdout.strip().splitlines()[-1] if out.stdout.strip() else "{}"
        result = json.loads(line)
        if out.returncode != 0 or result.get("mapped_ms") is None:
            if result.get("pid"):
                finish(result["pid"], process_tree(result["pid"]))
            raise RuntimeError(f"{command[0]} showed no idle window: {out.stderr.strip()} (log: {logfile})")
        return result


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
        out = subprocess.run([args.xprobe, "click", str(x), str(y)], env=env, capture_output=True, text=True,
                             check=True)
        clicked = float(out.stdout.strip())
        pages = wait_until(lambda: (lambda f: f if len(f) == len(PAGES) else None)(page_requests(RECORDER.snapshot())),
                           20)
        if not pages:
            seen = page_requests(RECORDER.snapshot())
            finish(pid, process_tree(pid))
            raise RuntimeError(f"Tarnivo requested {len(seen)} of the {len(PAGES)} pages after the click "
                               f"at ({x}, {y}): {sorted(seen)}")
        result["click_to_wire"] = (max(pages.values()) - clicked) * 1000
        result["click_to_first"] = (min(pages.values()) - clicked) * 1000
        result["targets"] = sorted({(h, t) for _, h, t, _ in RECORDER.snapshot()
                                    if PAGE_BY_ADDRESS.get((h, t.split("?", 1)[0]))})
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
        if run > 0 and (run == runs or args.idle_every_run):
            result["idle_cpu_ms"], result["idle_main_ms"] = idle_cpu_ms(pid)
        result["unexpected"] = [f"{h}{t}" for _, h, t, status in RECORDER.snapshot() if status != 200]
        finish(pid, process_tree(pid), lambda: subprocess.run([args.xprobe, "close", str(pid)], env=env))
        if run > 0:
            results.append(result)
            log(f"  Tarnivo run {run}: window {result['mapped']:.0f} ms, idle {result['idle']:.0f} ms, "
                f"click-to-wire {result['click_to_wire']:.1f} ms, all loaded {result['load']:.0f} ms, "
                f"{result['pss_kib'] / 1024:.0f} MiB in {result['processes']} processes")
    return results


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
            if run == runs or args.idle_every_run:
                result["idle_cpu_ms"], result["idle_main_ms"] = idle_cpu_ms(pid, profile)
            result["unexpected"] = [f"{h}{t}" for _, h, t, status in RECORDER.snapshot() if status != 200]
            finish(pid, process_tree(pid) + strays(profile, set()))
        finally:
            shutil.rmtree(profile, ignore_errors=True)
        results.append(result)
        log(f"  Chromium pages run {run}: 11th page request {result['tabs_to_wire']:.0f} ms after start, "
            f"all loaded {result['load']:.0f} ms, {result['pss_kib'] / 1024:.0f} MiB in {result['processes']} "
            f"processes" + (f" (+{result['strays']} outside the tree)" if result["strays"] else ""))
    return results


# ---------------------------------------------------------------------------- the rest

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


def median(results, key):
    values = [r[key] for r in results if r.get(key) is not None]
    return statistics.median(values) if values else None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--xprobe", required=True)
    parser.add_argument("--layout-benchmark", required=True)
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--chromium-page-runs", type=int, default=3)
    parser.add_argument("--program-only", action="store_true", help="skip Chromium (for trying a tuning)")
    parser.add_argument("--program-flags", default="", help="Chromium flags put before the program's own")
    parser.add_argument("--chromium-extra", action="append", default=[])
    parser.add_argument("--idle-every-run", action="store_true")
    args = parser.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    port = server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    xvfb, display = start_xvfb()
    logdir = tempfile.mkdtemp(prefix="tarnivo-bench-")
    finished = False
    try:
        env = {k: v for k, v in os.environ.items() if not k.startswith("QTWEBENGINE_")}
        env["DISPLAY"] = display
        program_env = dict(env)
        program_env["QTWEBENGINE_CHROMIUM_FLAGS"] = (
            args.program_flags + " " if args.program_flags else "") + f'--host-resolver-rules="MAP * 127.0.0.1:{port}"'
        version = subprocess.run([args.chromium, "--version"], capture_output=True, text=True).stdout.strip()
        log(f"display {display}, server 127.0.0.1:{port}")

        passes = anchor_pass(args.layout_benchmark)
        log("Tarnivo: one warm-up run, then %d" % args.runs)
        program = run_program(args, program_env, args.runs, logdir)
        expected = sorted((host, address.split(host, 1)[1]) for _, host, _, address in PAGES)
        if program[0]["targets"] != expected:
            log("warning: the program's addresses differ from bench/sites.py's:\n  %s\n  %s"
                % (program[0]["targets"], expected))
        chromium_start = chromium_pages = []
        if not args.program_only:
            log("Chromium (%s): one warm-up start, then %d starts; %d runs with the eleven pages"
                % (version, args.runs, args.chromium_page_runs))
            chromium_start = run_chromium_startup(args, env, args.runs, logdir, port)
            chromium_pages = run_chromium_pages(args, env, args.chromium_page_runs, logdir, port)
        finished = True
    finally:
        xvfb.terminate()
        xvfb.wait()
        server.shutdown()
        if finished:
            shutil.rmtree(logdir, ignore_errors=True)
        else:
            log(f"the programs' output is in {logdir}")

    report(args, version, program, chromium_start, chromium_pages, passes)


def report(args, version, program, chromium_start, chromium_pages, passes):
    def fmt(value):
        return "n/a" if value is None else f"{value:.2f}" if value < 10 else f"{value:.1f}" if value < 100 \
            else f"{value:.0f}"

    def mib(value):
        return None if value is None else value / 1024

    def verdict(ok):
        return "met" if ok else "NOT met"

    rows = []

    def row(label, ours, theirs, goal=""):
        share = "" if ours is None or not theirs else f"{ours / theirs:.2f}"
        rows.append((label, fmt(ours), fmt(theirs), share, goal))

    mapped, c_mapped = median(program, "mapped"), median(chromium_start, "mapped")
    pss, c_pss = mib(median(program, "pss_kib")), mib(median(chromium_pages, "pss_kib"))
    distinct, c_distinct = mib(median(program, "distinct_kib")), mib(median(chromium_pages, "distinct_kib"))
    wire = median(program, "click_to_wire")
    idle_cpu = program[-1].get("idle_cpu_ms")
    c_idle_cpu = chromium_pages[-1].get("idle_cpu_ms") if chromium_pages else None

    row("start-up: window mapped, ms", mapped, c_mapped,
        "" if c_mapped is None else f"<= 0.50 x  {verdict(mapped <= 0.5 * c_mapped)}")
    row("start-up: mapped and idle, ms", median(program, "idle"), median(chromium_start, "idle"))
    row("memory, 11 pages loaded: PSS, MiB", pss, c_pss,
        "" if c_pss is None else f"<= 0.40 x  {verdict(pss <= 0.4 * c_pss)}")
    row("  every page counted once, MiB", distinct, c_distinct,
        "" if c_distinct is None else f"(<= 0.40 x  {verdict(distinct <= 0.4 * c_distinct)})")
    row("  processes", median(program, "processes"), median(chromium_pages, "processes"))
    row("  before the click: PSS, MiB", mib(median(program, "before_click_kib")), None)
    row("  before the click: counted once, MiB", mib(median(program, "before_click_distinct_kib")), None)
    row("click-to-wire: 按钮1 -> 11th page request, ms", wire, None, f"<= 50 ms   {verdict(wire <= 50)}")
    row("  按钮1 -> first page request, ms", median(program, "click_to_first"), None)
    row("  Chromium: start with 11 tabs -> 11th request, ms", None, median(chromium_pages, "tabs_to_wire"))
    row("all 11 pages and pictures requested, ms (*)", median(program, "load"), median(chromium_pages, "load"))
    row(f"idle CPU over {IDLE_SPAN:.0f} s after loading, ms", idle_cpu, c_idle_cpu,
        f"~0: <= {IDLE_GOAL_MS:.0f} ms  {verdict(idle_cpu is not None and idle_cpu <= IDLE_GOAL_MS)}")
    row("  of it, the main thread, ms", program[-1].get("idle_main_ms"),
        chromium_pages[-1].get("idle_main_ms") if chromium_pages else None)
    for name, micros in passes.items():
        row(f"one anchor pass ({name}), µs", micros, None)

    width = max(len(r[0]) for r in rows) + 1
    print()
    print(f"Tarnivo ({args.program}) beside {version or 'Chromium'}, on Xvfb 1280x1024x24")
    print(f"medians of {len(program)} runs each (Chromium with the eleven pages: {len(chromium_pages)} runs)")
    if args.program_flags:
        print(f"extra Chromium flags for Tarnivo: {args.program_flags}")
    print(f"{'':{width}} {'Tarnivo':>9} {'Chromium':>9} {'ratio':>6}  goal")
    for label, ours, theirs, share, goal in rows:
        print(f"{label:{width}} {ours:>9} {theirs:>9} {share:>6}  {goal}")
    print()
    print("Tarnivo runs:  window %s ms; click-to-wire %s ms; PSS %s MiB"
          % (", ".join(f"{r['mapped']:.0f}" for r in program), ", ".join(f"{r['click_to_wire']:.1f}" for r in program),
             ", ".join(f"{r['pss_kib'] / 1024:.0f}" for r in program)))
    if chromium_start:
        print("Chromium runs: window %s ms; PSS %s MiB"
              % (", ".join(f"{r['mapped']:.0f}" for r in chromium_start),
                 ", ".join(f"{r['pss_kib'] / 1024:.0f}" for r in chromium_pages)))
    print("Chromium's start-up opens about:blank. It has no 按钮1: its eleven pages are on its command line, and")
    print("(*) counts from its process start, Tarnivo's from the click. PSS shares a library's pages among all")
    print("processes on the machine that map it; 'counted once' does not depend on what else runs.")
    for who, results in (("Tarnivo", program), ("Chromium", chromium_pages)):
        unanswered = sorted({u.split("?", 1)[0] for r in results for u in r["unexpected"]})
        if unanswered:
            print(f"requests from {who} that no fixture answers (404): {', '.join(unanswered)}")


if __name__ == "__main__":
    main()
