"""What every run shares: how long it waits and for what, how a program is started on the
display, and the searches one after another as the work grows."""

import json
import subprocess
import sys
import time

from measure import (SETTLED_AFTER, distinct_kib, finish, idle_cpu_ms, memory_by_kind, pages_by_process, process_tree,
                     pss_kib, wait_until)
from server import RECORDER, all_loaded, page_requests
from sites import PAGES, form_encoded


SEARCHES = 40                     # the searches of one run, as the work grows
MEASURED_AFTER = (1, 10, 20, 40)  # memory is measured after these of them
SEARCH_PAUSE = 0.5                # after the last picture of a search not measured, before the next
SETTLE = 2.0                      # after the last request of the pages, before measuring memory
COMPLETION = 3.0                  # 全搜 declares the search finished this long after the click
QUIET_MS = 500                    # start-up ends when the main thread has been idle this long
CLICK_THREADS = ("NetworkService",)  # besides the main thread: the engine's network stack, in the browser process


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


def on_cpu(spent):
    """For a run's line: what the main and the network thread spent on a CPU on the way to the wire."""
    if not spent:
        return ""
    return f" (on a CPU: main thread {spent['main']:.1f} ms" + (
        f", network thread {spent['NetworkService']:.1f} ms)" if "NetworkService" in spent else ")")


def grow(pid, prepare, search_all, who):
    """SEARCHES searches, each with a query of its own ("picture N"), each waited for until its
    eleven pages and their pictures have arrived: memory and processes after those of
    MEASURED_AFTER, the time to the wire of every one. prepare(query) readies a search,
    search_all(n) starts it and returns when."""
    result = {"to_wire": [], "after": {}}
    for search in range(1, SEARCHES + 1):
        query = f"picture {search}"
        prepare(query)
        RECORDER.clear()
        started = search_all(search)
        pages = wait_until(lambda: (lambda f: f if len(f) == len(PAGES) else None)(
            page_requests(RECORDER.snapshot())), 20)
        if not pages:
            raise RuntimeError(f"{who}, search {search}: {len(page_requests(RECORDER.snapshot()))} of the "
                               f"{len(PAGES)} pages were asked for")
        engines = {e.host for e in RECORDER.snapshot() if form_encoded(query) in e.target}
        if len(engines) != len(PAGES) - 2:  # the advert strip and the home page carry no query
            raise RuntimeError(f"{who}, search {search}: {len(engines)} engines were asked for {query!r}")
        result["to_wire"].append((max(pages.values()) - started) * 1000)
        if not wait_until(lambda: all_loaded(RECORDER.snapshot())[0], 30):
            raise RuntimeError(f"{who}, search {search}: not every picture of the pages was asked for")
        last = all_loaded(RECORDER.snapshot())[1]
        if search not in MEASURED_AFTER:
            time.sleep(max(0.0, last + SEARCH_PAUSE - time.monotonic()))
            continue
        # Measured as after the other runs' click: a while after the last picture, and past the
        # search's completion tick.
        time.sleep(max(0.0, last + SETTLE - time.monotonic(), started + COMPLETION + 0.5 - time.monotonic()))
        tree = process_tree(pid)
        result["after"][search] = {"processes": len(tree), "distinct_kib": distinct_kib(tree), "pss_kib": pss_kib(tree),
                                   "kinds": memory_by_kind(pages_by_process(tree))}
        log(f"  {who} after search {search}: to the wire {result['to_wire'][-1]:.1f} ms, "
            f"{result['after'][search]['distinct_kib'] / 1024:.0f} MiB counted once in {len(tree)} processes")
    return result


def measure_settled_idle(result, asked, pid, marker=None):
    """Idle CPU once the one-off work after loading is over (the pages' scripts and the engine's
    clean-up run for some seconds after the last picture): a window SETTLED_AFTER seconds after
    the pages were asked for, by the click or by Chromium's start."""
    time.sleep(max(0.0, asked + SETTLED_AFTER - time.monotonic()))
    result["settled_idle_cpu_ms"], result["settled_idle_main_ms"], result["settled_idle_threads"] = \
        idle_cpu_ms(pid, marker)
