"""Qt WebEngine alone (bench/webenginealone's tarnivo_webenginealone) given the same addresses as
Tarnivo, once and over forty searches: the engine's own share of what the program costs."""

import os
import subprocess
import time

from measure import distinct_kib, finish, memory_by_kind, pages_by_process, process_tree, pss_kib, wait_until
from server import RECORDER, all_loaded, page_requests
from sites import PAGES, addresses
from threadclock import ThreadClock
from .common import CLICK_THREADS, COMPLETION, SETTLE, grow, log, on_cpu


def run_webengine_alone(args, env, runs, logdir, count=len(PAGES)):
    """Qt WebEngine alone given the first `count` of the eleven addresses in one go (bench/webenginealone's
    tarnivo_webenginealone, with the program's profile and flags): how long the engine itself takes
    from the first address set to the last request, the floor under the program's click-to-wire,
    and with all eleven, its memory once they have loaded, the floor under the program's. With one
    address it is what a single page costs the engine on its way to the wire."""
    addresses = [address for _, _, _, address in PAGES][:count]
    results = []
    for run in range(runs + 1):  # the first run only warms the file cache
        RECORDER.clear()
        with open(os.path.join(logdir, f"webenginealone-{count}-{run}.log"), "w") as errors:
            process = subprocess.Popen([args.webengine_alone] + addresses, env=env, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=errors, text=True)
        clock, clock_stopped = None, False
        try:
            if process.stdout.readline().strip() != "ready":
                raise RuntimeError(f"{args.webengine_alone}: the views' renderers did not start (log: {errors.name})")
            clock = ThreadClock(process.pid, CLICK_THREADS)
            fields = process.stdout.readline().split()  # "set T0 MS"
            if len(fields) != 3 or fields[0] != "set":
                raise RuntimeError(f"{args.webengine_alone} set no addresses (log: {errors.name})")
            start, setting = float(fields[1]), float(fields[2])
            pages = wait_until(lambda: (lambda f: f if len(f) == count else None)(
                page_requests(RECORDER.snapshot())), 20)
            if not pages:
                raise RuntimeError(f"{args.webengine_alone}: {len(page_requests(RECORDER.snapshot()))} of the "
                                   f"{count} pages were asked for")
            clock.stop()
            clock_stopped = True
            memory = {}
            if count == len(PAGES) and run > 0:
                # Its memory with the pages loaded, measured when the program's is: a while after the
                # last picture, and as long after the addresses were set as after the click.
                if not wait_until(lambda: all_loaded(RECORDER.snapshot())[0], 30):
                    raise RuntimeError(f"{args.webengine_alone} did not load every picture of the pages")
                time.sleep(max(SETTLE, start + COMPLETION + 0.5 - time.monotonic()))
                tree = process_tree(process.pid)
                memory = {"processes": len(tree), "pss_kib": pss_kib(tree), "distinct_kib": distinct_kib(tree),
                          "kinds": memory_by_kind(pages_by_process(tree))}
        finally:
            if clock and not clock_stopped:
                clock.stop()
            process.stdin.close()  # it ends when its input closes
            finish(process.pid, process_tree(process.pid), lambda: None)
            process.stdout.close()
            process.wait()
        if run > 0:
            results.append(dict(memory, set_to_wire=(max(pages.values()) - start) * 1000, setting=setting,
                                set_cpu=clock.spent_ms(start, max(pages.values()))))
            if count == 1:
                log(f"  Qt WebEngine alone, one address, run {run}: its request "
                    f"{results[-1]['set_to_wire']:.1f} ms after it was set{on_cpu(results[-1]['set_cpu'])}")
            else:
                log(f"  Qt WebEngine alone run {run}: addresses set in {setting:.1f} ms, "
                    f"{count}th request {results[-1]['set_to_wire']:.1f} ms after the first was set"
                    f"{on_cpu(results[-1]['set_cpu'])}, pages loaded: {memory['distinct_kib'] / 1024:.0f} MiB "
                    f"counted once in {memory['processes']} processes")
    return results


def run_webengine_alone_searches(args, env, logdir):
    """The same SEARCHES searches given to Qt WebEngine alone (tarnivo_webenginealone), each as a new
    address for each of its eleven views: the engine's own share of what the searches cost."""
    with open(os.path.join(logdir, "webenginealone-searches.log"), "w") as errors:
        process = subprocess.Popen([args.webengine_alone] + addresses("picture 1"), env=env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=errors, text=True)
    queries = {}

    def set_all(search):
        if search > 1:
            process.stdin.write("set " + " ".join(addresses(queries["now"])) + "\n")
            process.stdin.flush()
        fields = process.stdout.readline().split()  # "set T0 MS"
        if len(fields) != 3 or fields[0] != "set":
            raise RuntimeError(f"{args.webengine_alone} set no addresses (log: {errors.name})")
        return float(fields[1])

    try:
        if process.stdout.readline().strip() != "ready":
            raise RuntimeError(f"{args.webengine_alone}: the views' renderers did not start (log: {errors.name})")
        return grow(process.pid, lambda query: queries.update(now=query), set_all, "Qt WebEngine alone")
    finally:
        process.stdin.close()
        finish(process.pid, process_tree(process.pid), lambda: None)
        process.stdout.close()
        process.wait()
