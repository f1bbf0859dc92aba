"""The browsers' runs, Chromium's and Firefox's alike: started on about:blank, and started with the
eleven pages in eleven tabs."""

import os
import shutil
import time

from measure import (distinct_kib, finish, idle_cpu_ms, largest_file, memory_by_kind, pages_by_process, process_tree,
                     pss_kib, strays, wait_until)
from server import RECORDER, all_loaded, page_requests
from sites import PAGES
from .common import Client, SETTLE, log, measure_settled_idle


def run_browser_startup(browser, runs, logdir):
    results = []
    for run in range(runs + 1):
        folder = browser.fresh()
        try:
            started = Client(browser.args, browser.env(folder)).launch(
                browser.command(folder, ["about:blank"]),
                os.path.join(logdir, f"{browser.name.lower()}-start-{run}.log"))
            pid = started["pid"]
            finish(pid, process_tree(pid) + strays(folder, set()))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        if run > 0:
            results.append({"mapped": started["mapped_ms"], "idle": started["idle_ms"]})
            log(f"  {browser.name} start-up run {run}: window {started['mapped_ms']:.0f} ms, "
                f"idle {started['idle_ms']:.0f} ms")
    return results


def run_browser_pages(browser, runs, logdir):
    """The browser started with the eleven pages in eleven tabs, measured once they have loaded."""
    args = browser.args
    urls = [address for _, _, _, address in PAGES]
    results = []
    for run in range(1, runs + 1):
        RECORDER.clear()
        folder = browser.fresh()
        try:
            started = Client(args, browser.env(folder)).launch(
                browser.command(folder, urls), os.path.join(logdir, f"{browser.name.lower()}-pages-{run}.log"))
            pid = started["pid"]
            t0 = started["t0"]
            pages = wait_until(lambda: (lambda f: f if len(f) == len(PAGES) else None)(
                page_requests(RECORDER.snapshot())), 30)
            loaded = pages and wait_until(lambda: all_loaded(RECORDER.snapshot())[0], 30)
            if not loaded:
                seen = page_requests(RECORDER.snapshot())
                finish(pid, process_tree(pid) + strays(folder, set()))
                raise RuntimeError(f"{browser.name} requested {len(seen)} of the {len(PAGES)} pages, "
                                   "or not all pictures")
            result = {"tabs_to_wire": (max(pages.values()) - t0) * 1000,
                      "load": (all_loaded(RECORDER.snapshot())[1] - t0) * 1000}
            time.sleep(SETTLE)
            tree = process_tree(pid)
            extra = strays(folder, set(tree))
            result["processes"] = len(tree)
            result["strays"] = len(extra)
            result["pss_kib"] = pss_kib(tree + extra)
            result["distinct_kib"] = distinct_kib(tree + extra)
            tree_pages = pages_by_process(tree + extra)
            result["kinds"] = memory_by_kind(tree_pages)
            result["largest_file"] = largest_file(tree_pages)
            if run == runs or args.idle_every_run:
                result["idle_cpu_ms"], result["idle_main_ms"], result["idle_threads"] = idle_cpu_ms(pid, folder)
                measure_settled_idle(result, t0, pid, folder)
            result["unexpected"] = [f"{e.host}{e.target}" for e in RECORDER.snapshot() if e.status != 200]
            finish(pid, process_tree(pid) + strays(folder, set()))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        results.append(result)
        log(f"  {browser.name} pages run {run}: 11th page request {result['tabs_to_wire']:.0f} ms after start, "
            f"all loaded {result['load']:.0f} ms, {result['pss_kib'] / 1024:.0f} MiB in {result['processes']} "
            f"processes" + (f" (+{result['strays']} outside the tree)" if result["strays"] else ""))
    return results
