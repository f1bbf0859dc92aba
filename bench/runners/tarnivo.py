"""Tarnivo started, clicked and measured, also with a screen reader on, and over forty searches
typed into its query box."""

import os
import subprocess
import time

from measure import (distinct_kib, finish, idle_cpu_ms, largest_file, largest_mappings, memory_by_kind,
                     pages_by_process, process_tree, pss_kib, wait_until)
from server import PAGE_BY_ADDRESS, RECORDER, all_loaded, page_requests
from sites import PAGES
from threadclock import ThreadClock
from .common import CLICK_THREADS, COMPLETION, Client, SETTLE, grow, log, measure_settled_idle, on_cpu


CLIENT_HEIGHT = 450               # the main window's client area; the menu bar lies above it
BUTTON = (496, 101, 56, 24)       # 按钮1 "全搜" in the client area: left, top, width, height
QUERY_BOX = (64, 103, 240, 20)    # 编辑框1, less its right end that the hyperlink box covers
CLICK_DELAY = 1.0                 # a user's first click comes a while after the window is idle


def on_screen(started, control):
    """The middle of a control of the main window's client area, on the screen."""
    menu_height = started["h"] - CLIENT_HEIGHT
    return (started["x"] + control[0] + control[2] // 2,
            started["y"] + menu_height + control[1] + control[3] // 2)


def click_search_all(args, env, x, y):
    """Clicks 按钮1 at (x, y); returns when it was clicked and when each of the eleven pages was
    asked for, or None for the pages if they were not all asked for within 20 s."""
    out = subprocess.run([args.xwindow, "click", str(x), str(y)], env=env, capture_output=True, text=True, check=True)
    pages = wait_until(lambda: (lambda f: f if len(f) == len(PAGES) else None)(page_requests(RECORDER.snapshot())),
                       20)
    return float(out.stdout.strip()), pages


def measure_loaded(result, pid, inspect):
    """The program's memory and processes with the pages loaded, into result."""
    tree = process_tree(pid)
    result["processes"] = len(tree)
    result["pss_kib"] = pss_kib(tree)
    result["distinct_kib"] = distinct_kib(tree)
    if inspect:
        result.update(inspect(pid))
    tree_pages = pages_by_process(tree)
    result["kinds"] = memory_by_kind(tree_pages)
    result["largest_file"] = largest_file(tree_pages)
    result["mappings"] = largest_mappings(pid, tree)


def search_again(args, env, x, y, result):
    """The same search once more, every view set up and its process running: what is left of the
    click is the engine's way from an address to the wire."""
    RECORDER.clear()
    again, pages = click_search_all(args, env, x, y)
    result["again_to_wire"] = (max(pages.values()) - again) * 1000 if pages else None
    wait_until(lambda: all_loaded(RECORDER.snapshot())[0], 30)  # closed only once the pictures are in


def run_program(args, env, runs, logdir, inspect=None):
    """Tarnivo started, 全搜 clicked and the pages measured, runs times after a warm-up run;
    inspect(pid), when given, adds its figures to each run's once the pages have loaded."""
    client = Client(args, env)
    results = []
    for run in range(runs + 1):  # the first run only warms the file cache
        RECORDER.clear()
        started = client.launch([args.program], os.path.join(logdir, f"tarnivo-{run}.log"))
        pid = started["pid"]
        result = {"mapped": started["mapped_ms"], "idle": started["idle_ms"]}
        x, y = on_screen(started, BUTTON)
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
        measure_loaded(result, pid, inspect)
        if run > 0 and (run == runs or args.idle_every_run):
            result["idle_cpu_ms"], result["idle_main_ms"], result["idle_threads"] = idle_cpu_ms(pid)
            measure_settled_idle(result, clicked, pid)
        result["unexpected"] = [f"{e.host}{e.target}" for e in RECORDER.snapshot() if e.status != 200]
        if run > 0:
            search_again(args, env, x, y, result)
        finish(pid, process_tree(pid), lambda: subprocess.run([args.xwindow, "close", "--timeout", "10", "--pid", str(pid)],
                                                          env=env, capture_output=True))
        if run > 0:
            results.append(result)
            log(f"  Tarnivo run {run}: window {result['mapped']:.0f} ms, idle {result['idle']:.0f} ms, "
                f"click-to-wire {result['click_to_wire']:.1f} ms{on_cpu(result['click_cpu'])}, "
                f"all loaded {result['load']:.0f} ms, "
                f"{result['pss_kib'] / 1024:.0f} MiB in {result['processes']} processes")
    return results


def type_query(args, env, started, text):
    """Replaces what 编辑框1 holds with text, typed through the X server as a user would."""
    subprocess.run(["xdotool", "windowfocus", "--sync", str(started["window"])], env=env, check=True, timeout=20,
                   capture_output=True)
    subprocess.run([args.xwindow, "click", *map(str, on_screen(started, QUERY_BOX))], env=env, check=True,
                   capture_output=True)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a"], env=env, check=True, timeout=20)
    subprocess.run(["xdotool", "type", "--delay", "1", text], env=env, check=True, timeout=20)


def run_searches(args, env, logdir):
    """Tarnivo's SEARCHES 全搜 in one run (see grow), each query typed into 编辑框1 before the click."""
    started = Client(args, env).launch([args.program], os.path.join(logdir, "tarnivo-searches.log"))
    pid = started["pid"]
    x, y = on_screen(started, BUTTON)

    def click(search):
        clicked, _ = click_search_all(args, env, x, y)
        return clicked

    try:
        time.sleep(CLICK_DELAY)
        return grow(pid, lambda query: type_query(args, env, started, query), click, "Tarnivo")
    finally:
        finish(pid, process_tree(pid), lambda: subprocess.run([args.xwindow, "close", "--timeout", "10", "--pid",
                                                               str(pid)], env=env, capture_output=True))
