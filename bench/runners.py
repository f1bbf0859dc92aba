"""The runs: Tarnivo started, clicked and measured, once with a screen reader on, and over forty
searches; Qt WebEngine alone given the same addresses; Chromium and Firefox started with the same
eleven pages in eleven tabs; the layout benchmark; the Xvfb they all run on."""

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
from sites import PAGES, addresses, form_encoded
from threadclock import ThreadClock

CLIENT_HEIGHT = 450               # the main window's client area; the menu bar lies above it
BUTTON = (496, 101, 56, 24)       # 按钮1 "全搜" in the client area: left, top, width, height
QUERY_BOX = (64, 103, 240, 20)    # 编辑框1, less its right end that the hyperlink box covers
SEARCHES = 40                     # the searches of one run, as the work grows
MEASURED_AFTER = (1, 10, 20, 40)  # memory is measured after these of them
SEARCH_PAUSE = 0.5                # after the last picture of a search not measured, before the next
SETTLE = 2.0                      # after the last request of the pages, before measuring memory
COMPLETION = 3.0                  # 全搜 declares the search finished this long after the click
QUIET_MS = 500                    # start-up ends when the main thread has been idle this long
CLICK_DELAY = 1.0                 # a user's first click comes a while after the window is idle
CLICK_THREADS = ("NetworkService",)  # besides the main thread: the engine's network stack, in the browser process
CHROMIUM_FLAGS = ["--no-first-run", "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--disable-quic"]

# Firefox has no host-resolver rules: the fixture server is its proxy for every host, so nothing
# leaves the machine. Its fresh profile shows no first-run pages and starts none of the connections
# it makes on its own (updates, telemetry, studies, remote settings, safe browsing, captive portal).
FIREFOX_PREFS = {
    "network.proxy.type": 1, "network.proxy.http": "127.0.0.1", "network.proxy.ssl": "127.0.0.1",
    "network.proxy.share_proxy_settings": True, "network.proxy.no_proxies_on": "",
    "network.proxy.allow_hijacking_localhost": True, "network.trr.mode": 5, "network.dns.disablePrefetch": True,
    "network.prefetch-next": False, "network.http.speculative-parallel-limit": 0,
    "network.captive-portal-service.enabled": False, "network.connectivity-service.enabled": False,
    "browser.shell.checkDefaultBrowser": False, "browser.startup.homepage_override.mstone": "ignore",
    "startup.homepage_welcome_url": "", "startup.homepage_welcome_url.additional": "",
    "startup.homepage_override_url": "", "browser.aboutwelcome.enabled": False,
    "trailhead.firstrun.didSeeAboutWelcome": True, "datareporting.policy.firstRunURL": "",
    "browser.startup.page": 0, "browser.startup.homepage": "about:blank", "browser.newtabpage.enabled": False,
    "browser.newtab.preload": False, "browser.tabs.warnOnClose": False, "browser.sessionstore.resume_from_crash": False,
    "toolkit.startup.max_resumed_crashes": -1, "browser.disableResetPrompt": True,
    "datareporting.policy.dataSubmissionEnabled": False, "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.enabled": False, "toolkit.telemetry.unified": False, "toolkit.telemetry.archive.enabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False, "browser.ping-centre.telemetry": False,
    "browser.newtabpage.activity-stream.feeds.telemetry": False, "browser.newtabpage.activity-stream.telemetry": False,
    "app.update.auto": False, "app.update.enabled": False, "app.normandy.enabled": False, "app.normandy.api_url": "",
    "app.shield.optoutstudies.enabled": False, "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False, "extensions.systemAddon.update.enabled": False,
    "extensions.pocket.enabled": False, "browser.search.update": False, "browser.region.update.enabled": False,
    "browser.region.network.url": "", "services.settings.server": "data:,#remote-settings-dummy/v1",
    "browser.safebrowsing.malware.enabled": False, "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False, "browser.safebrowsing.downloads.remote.enabled": False,
    "browser.safebrowsing.provider.google4.updateURL": "", "browser.safebrowsing.provider.mozilla.updateURL": "",
    "browser.crashReports.unsubmittedCheck.enabled": False, "browser.tabs.crashReporting.sendReport": False,
    "browser.discovery.enabled": False, "browser.urlbar.speculativeConnect.enabled": False,
    "browser.search.suggest.enabled": False, "media.gmp-manager.url": "", "media.gmp-gmpopenh264.enabled": False,
    "geo.enabled": False, "dom.push.enabled": False, "dom.push.serverURL": "", "browser.uitour.enabled": False,
    "identity.fxaccounts.enabled": False, "dom.private-attribution.submission.enabled": False,
    # The addresses as given: http, no attempt at https first.
    "dom.security.https_first": False, "dom.security.https_first_schemeless": False,
    "telemetry.fog.test.localhost_port": -1, "datareporting.usage.uploadEnabled": False,
    "browser.newtabpage.activity-stream.feeds.topsites": False,
    "browser.newtabpage.activity-stream.showSponsored": False,
    "browser.newtabpage.activity-stream.showSponsoredTopSites": False, "browser.topsites.contile.enabled": False,
    "browser.newtabpage.activity-stream.feeds.section.topstories": False,
    "browser.newtabpage.activity-stream.feeds.discoverystreamfeed": False,
    "browser.newtabpage.activity-stream.unifiedAds.tiles.enabled": False,
    "browser.newtabpage.activity-stream.unifiedAds.spocs.enabled": False, "browser.urlbar.quicksuggest.enabled": False,
    "media.gmp-widevinecdm.enabled": False, "media.gmp-widevinecdm.visible": False, "media.eme.enabled": False,
    "media.gmp-widevinecdm.allow-chromium-update": False,
}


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


def on_cpu(spent):
    """For a run's line: what the main and the network thread spent on a CPU on the way to the wire."""
    if not spent:
        return ""
    return f" (on a CPU: main thread {spent['main']:.1f} ms" + (
        f", network thread {spent['NetworkService']:.1f} ms)" if "NetworkService" in spent else ")")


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


def type_query(args, env, started, text):
    """Replaces what 编辑框1 holds with text, typed through the X server as a user would."""
    subprocess.run(["xdotool", "windowfocus", "--sync", str(started["window"])], env=env, check=True, timeout=20,
                   capture_output=True)
    subprocess.run([args.xwindow, "click", *map(str, on_screen(started, QUERY_BOX))], env=env, check=True,
                   capture_output=True)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a"], env=env, check=True, timeout=20)
    subprocess.run(["xdotool", "type", "--delay", "1", text], env=env, check=True, timeout=20)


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


def run_engine_searches(args, env, logdir):
    """The same SEARCHES searches given to Qt WebEngine alone (tarnivo_enginefloor), each as a new
    address for each of its eleven views: the engine's own share of what the searches cost."""
    with open(os.path.join(logdir, "enginefloor-searches.log"), "w") as errors:
        process = subprocess.Popen([args.engine_floor] + addresses("picture 1"), env=env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=errors, text=True)
    queries = {}

    def set_all(search):
        if search > 1:
            process.stdin.write("set " + " ".join(addresses(queries["now"])) + "\n")
            process.stdin.flush()
        fields = process.stdout.readline().split()  # "set T0 MS"
        if len(fields) != 3 or fields[0] != "set":
            raise RuntimeError(f"{args.engine_floor} set no addresses (log: {errors.name})")
        return float(fields[1])

    try:
        if process.stdout.readline().strip() != "ready":
            raise RuntimeError(f"{args.engine_floor}: the views' renderers did not start (log: {errors.name})")
        return grow(process.pid, lambda query: queries.update(now=query), set_all, "Qt WebEngine alone")
    finally:
        process.stdin.close()
        finish(process.pid, process_tree(process.pid), lambda: None)
        process.stdout.close()
        process.wait()


def measure_settled_idle(result, asked, pid, marker=None):
    """Idle CPU once the one-off work after loading is over (the pages' scripts and the engine's
    clean-up run for some seconds after the last picture): a window SETTLED_AFTER seconds after
    the pages were asked for, by the click or by Chromium's start."""
    time.sleep(max(0.0, asked + SETTLED_AFTER - time.monotonic()))
    result["settled_idle_cpu_ms"], result["settled_idle_main_ms"], result["settled_idle_threads"] = \
        idle_cpu_ms(pid, marker)


class Chromium:
    """Chromium with a fresh profile, every host mapped to the fixture server."""
    name = "Chromium"

    def __init__(self, args, env, port):
        self.args, self.base_env, self.port = args, env, port

    def fresh(self):
        """A fresh profile's folder, which also names the browser's processes on their command lines."""
        return tempfile.mkdtemp(prefix="bench-chromium-")

    def command(self, folder, urls):
        command = [self.args.chromium, f"--user-data-dir={folder}"] + CHROMIUM_FLAGS
        if os.geteuid() == 0:
            command.append("--no-sandbox")
        return command + [f"--host-resolver-rules=MAP * 127.0.0.1:{self.port}"] + self.args.chromium_extra + urls

    def env(self, folder):
        return self.base_env


class Firefox(Chromium):
    """Firefox with a fresh profile whose user.js holds FIREFOX_PREFS, the fixture server its proxy;
    the profile's folder is the HOME it runs with, so that nothing of the user's is read or written."""
    name = "Firefox"

    def fresh(self):
        home = tempfile.mkdtemp(prefix="bench-firefox-")
        os.mkdir(os.path.join(home, "profile"))
        prefs = dict(FIREFOX_PREFS, **{"network.proxy.http_port": self.port, "network.proxy.ssl_port": self.port})
        with open(os.path.join(home, "profile", "user.js"), "w") as f:
            for name, value in prefs.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        return home

    def command(self, folder, urls):
        return [self.args.firefox, "--profile", os.path.join(folder, "profile"), "--no-remote", "--new-instance"] + urls

    def env(self, folder):
        # The last lets services.settings.server move the remote settings' server.
        return dict(self.base_env, HOME=folder, XDG_CACHE_HOME=os.path.join(folder, "cache"),
                    XDG_CONFIG_HOME=os.path.join(folder, "config"), MOZ_CRASHREPORTER_DISABLE="1",
                    MOZ_REMOTE_SETTINGS_DEVTOOLS="1")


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


def run_engine_floor(args, env, runs, logdir, count=len(PAGES)):
    """Qt WebEngine alone given the first `count` of the eleven addresses in one go (bench/enginefloor's
    tarnivo_enginefloor, with the program's profile and flags): how long the engine itself takes
    from the first address set to the last request, the floor under the program's click-to-wire,
    and with all eleven, its memory once they have loaded, the floor under the program's. With one
    address it is what a single page costs the engine on its way to the wire."""
    addresses = [address for _, _, _, address in PAGES][:count]
    results = []
    for run in range(runs + 1):  # the first run only warms the file cache
        RECORDER.clear()
        with open(os.path.join(logdir, f"enginefloor-{count}-{run}.log"), "w") as errors:
            process = subprocess.Popen([args.engine_floor] + addresses, env=env, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=errors, text=True)
        clock, clock_stopped = None, False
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
            clock.stop()
            clock_stopped = True
            memory = {}
            if count == len(PAGES) and run > 0:
                # Its memory with the pages loaded, measured when the program's is: a while after the
                # last picture, and as long after the addresses were set as after the click.
                if not wait_until(lambda: all_loaded(RECORDER.snapshot())[0], 30):
                    raise RuntimeError(f"{args.engine_floor} did not load every picture of the pages")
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


def anchor_pass(executable):
    out = subprocess.run([executable, "-minimumtotal", "500"], capture_output=True, text=True,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    found = {}
    for row, value in re.findall(r'RESULT : \S+:"([^"]+)":\s*\n\s*([0-9.e+-]+) msecs per iteration', out.stdout):
        found[row] = float(value) * 1000  # µs
    if out.returncode != 0 or not found:
        raise RuntimeError("the layout benchmark failed:\n" + out.stdout + out.stderr)
    return found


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
