#!/usr/bin/env python3
"""Tarnivo beside Chromium and Firefox ESR, holding the same eleven pages: start-up, memory,
click-to-wire, idle CPU, and the cost of one anchor pass; beside Qt WebEngine alone holding them;
forty searches in one run; the same figures with a screen reader on. Started by bench/run.sh,
which installs and builds what this needs; Python's standard library only.

Every host is mapped to a local server on 127.0.0.1 (server.py) that answers the eleven
addresses 全搜 loads with the fixture pages of bench/pages/ and logs when each request arrives
(Firefox has it as its proxy); runners/ starts and measures the programs, a module for each
(with measure.py), report.py prints the figures.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from measure import cpu_ticks  # noqa: E402
from report import report  # noqa: E402
from runners.browsers import run_browser_pages, run_browser_startup  # noqa: E402
from runners.chromium import Chromium  # noqa: E402
from runners.common import SEARCHES, log  # noqa: E402
from runners.firefox import Firefox  # noqa: E402
from runners.layout import anchor_pass  # noqa: E402
from runners.session import on_accessibility_bus, start_accessibility_bus, start_xvfb, stop_processes  # noqa: E402
from runners.tarnivo import run_program, run_searches  # noqa: E402
from runners.webengine import run_webengine_alone, run_webengine_alone_searches  # noqa: E402
from server import Handler, Server  # noqa: E402
from sites import PAGES  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--xwindow", required=True, help="tests/support's tarnivo_xwindow")
    parser.add_argument("--layout-benchmark", required=True)
    parser.add_argument("--webengine-alone", help="bench/webenginealone's tarnivo_webenginealone: Qt WebEngine alone, "
                        "given the eleven addresses, beside the program's click-to-wire")
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--chromium-page-runs", type=int, default=3, help="and Firefox's")
    parser.add_argument("--firefox", default="firefox-esr", help="Firefox ESR; an empty value skips it")
    parser.add_argument("--screen-reader-runs", type=int, default=3,
                        help="runs of Tarnivo with an assistive technology active; 0 skips them")
    parser.add_argument("--no-searches", action="store_true", help=f"skip the run of {SEARCHES} searches")
    parser.add_argument("--program-only", action="store_true", help="skip Chromium and Firefox (for trying a tuning)")
    parser.add_argument("--program-flags", default="", help="Chromium flags put before the program's own")
    parser.add_argument("--program-env", action="append", default=[], metavar="NAME=VALUE",
                        help="an environment variable for Tarnivo alone (repeatable)")
    parser.add_argument("--chromium-extra", action="append", default=[])
    parser.add_argument("--idle-every-run", action="store_true")
    parser.add_argument("--keep-logs", action="store_true", help="keep the programs' output, and say where")
    args = parser.parse_args()

    ticks = cpu_ticks()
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
        program_env.update(setting.split("=", 1) for setting in args.program_env)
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
        webengine = webengine_one = []
        if args.webengine_alone:
            log("Qt WebEngine alone: one warm-up run, then %d; the same with the first address alone" % args.runs)
            webengine = run_webengine_alone(args, program_env, args.runs, logdir)
            webengine_one = run_webengine_alone(args, program_env, args.runs, logdir, count=1)
        searches = with_reader = firefox = None
        if not args.no_searches:
            log(f"Tarnivo: {SEARCHES} searches in one run")
            searches = run_searches(args, program_env, logdir)
            if args.webengine_alone:
                log(f"Qt WebEngine alone: the same {SEARCHES} searches")
                searches["webengine"] = run_webengine_alone_searches(args, program_env, logdir)
        if args.screen_reader_runs:
            log("Tarnivo with an assistive technology active: one warm-up run, then %d" % args.screen_reader_runs)
            reader_env, reader_bus = start_accessibility_bus(program_env)
            try:
                with_reader = run_program(args, reader_env, args.screen_reader_runs, logdir,
                                          lambda pid: {"on_bus": on_accessibility_bus(reader_env, pid)})
            finally:
                stop_processes(reader_bus)
            if not all(r["on_bus"] for r in with_reader):
                raise RuntimeError("with the accessibility bus saying a screen reader is active, the program "
                                   "did not stand on it")
        chromium_start = chromium_pages = []
        if not args.program_only:
            log("Chromium (%s): one warm-up start, then %d starts; %d runs with the eleven pages"
                % (version, args.runs, args.chromium_page_runs))
            chromium = Chromium(args, env, port)
            chromium_start = run_browser_startup(chromium, args.runs, logdir)
            chromium_pages = run_browser_pages(chromium, args.chromium_page_runs, logdir)
            if args.firefox:
                firefox_version = subprocess.run([args.firefox, "--version"], capture_output=True,
                                                 text=True).stdout.strip()
                log("Firefox (%s): one warm-up start, then %d starts; %d runs with the eleven pages"
                    % (firefox_version, args.runs, args.chromium_page_runs))
                browser = Firefox(args, env, port)
                firefox = (firefox_version, run_browser_startup(browser, args.runs, logdir),
                           run_browser_pages(browser, args.chromium_page_runs, logdir))
        finished = True
    finally:
        xvfb.terminate()
        xvfb.wait()
        server.shutdown()
        if finished and not args.keep_logs:
            shutil.rmtree(logdir, ignore_errors=True)
        else:
            log(f"the programs' output is in {logdir}")

    busy, stolen = (after - before for after, before in zip(cpu_ticks(), ticks))
    report(args, version, program, chromium_start, chromium_pages, passes, webengine, webengine_one,
           stolen / busy if busy else None, firefox, searches, with_reader)


if __name__ == "__main__":
    main()
