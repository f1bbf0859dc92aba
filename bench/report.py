"""The report: Tarnivo's figures beside Chromium's, Firefox's and Qt WebEngine's alone, over forty searches and
with a screen reader on, with their ratios and the goals."""

import statistics

from measure import IDLE_SPAN, SETTLED_AFTER
from sites import PAGES

IDLE_GOAL_MS = 2.0                # "no CPU while idle": at most this over IDLE_SPAN, whole tree


def median(results, *path):
    """The median over the runs of the value at path (keys, each inside the one before), of the runs
    that have one."""
    values = []
    for value in results:
        for key in path:
            value = value.get(key) if isinstance(value, dict) else None
        if value is not None:
            values.append(value)
    return statistics.median(values) if values else None


def fmt(value):
    return "n/a" if value is None else f"{value:.2f}" if abs(value) < 10 else f"{value:.1f}" if abs(value) < 100 \
        else f"{value:.0f}"


def mib(value):
    return None if value is None else value / 1024


def verdict(ok):
    return "met" if ok else "NOT met"


class Table:
    """Rows of a figure of Tarnivo's beside one of something else's, with their ratio and a goal."""

    def __init__(self, title, theirs):
        self.title, self.theirs, self.rows = title, theirs, []

    def row(self, label, ours, theirs, goal=""):
        share = "" if ours is None or not theirs else f"{ours / theirs:.2f}"
        self.rows.append((label, fmt(ours), fmt(theirs), share, goal))

    def print(self, width):
        print()
        print(self.title)
        print(f"{'':{width}} {'Tarnivo':>9} {self.theirs:>9} {'ratio':>6}  goal")
        for label, ours, theirs, share, goal in self.rows:
            print(f"{label:{width}} {ours:>9} {theirs:>9} {share:>6}  {goal}")


def firefox_table(program, firefox_start, firefox_pages, firefox_version):
    table = Table(f"Tarnivo beside {firefox_version or 'Firefox'}, the same eleven pages (ratios to Firefox)",
                  "Firefox")
    table.row("start-up: window mapped, ms", median(program, "mapped"), median(firefox_start, "mapped"))
    table.row("start-up: mapped and idle, ms", median(program, "idle"), median(firefox_start, "idle"))
    table.row("memory, 11 pages loaded: counted once, MiB", mib(median(program, "distinct_kib")),
              mib(median(firefox_pages, "distinct_kib")))
    table.row("  PSS, MiB", mib(median(program, "pss_kib")), mib(median(firefox_pages, "pss_kib")))
    table.row("  processes", median(program, "processes"), median(firefox_pages, "processes"))
    table.row("all 11 pages and pictures requested, ms (*)", median(program, "load"), median(firefox_pages, "load"))
    table.row(f"idle CPU over {IDLE_SPAN:.0f} s, settled, whole tree, ms", program[-1].get("settled_idle_cpu_ms"),
              firefox_pages[-1].get("settled_idle_cpu_ms") if firefox_pages else None)
    table.row("  of it, the main thread, ms", program[-1].get("settled_idle_main_ms"),
              firefox_pages[-1].get("settled_idle_main_ms") if firefox_pages else None)
    return table


def webengine_table(program, webengine):
    table = Table("Tarnivo beside Qt WebEngine alone holding the same eleven pages in eleven views", "engine")
    ours, theirs = median(program, "distinct_kib"), median(webengine, "distinct_kib")
    table.row("memory, 11 pages loaded: counted once, MiB", mib(ours), mib(theirs),
              "" if theirs is None else f"<= 1.05 x  {verdict(ours <= 1.05 * theirs)}")
    table.row("  the program's own cost (the difference), MiB", None if theirs is None else mib(ours - theirs), None)
    table.row("  PSS, MiB", mib(median(program, "pss_kib")), mib(median(webengine, "pss_kib")))
    table.row("  processes", median(program, "processes"), median(webengine, "processes"))
    for kind in ("browser", "renderer", "zygote", "utility", "GPU"):
        if (median(program, "kinds", kind, "processes") is None
                and median(webengine, "kinds", kind, "processes") is None):
            continue
        table.row(f"    {kind}: counted once, MiB", mib(median(program, "kinds", kind, "distinct_kib")),
                  mib(median(webengine, "kinds", kind, "distinct_kib")))
    return table


def searches_table(searches):
    table = Table(f"Tarnivo as the work grows: {len(searches['to_wire'])} 全搜 in one run, each with a query of its "
                  "own (ratios to the figure after the 1st)", "1st")

    def growth(run, who):
        after = {int(n): figures for n, figures in run["after"].items()}
        first, last = after[min(after)], after[max(after)]
        for n, figures in sorted(after.items()):
            goal = f"<= 1.10 x  {verdict(figures['distinct_kib'] <= 1.10 * first['distinct_kib'])}" \
                if who == "Tarnivo" and figures is last else ""
            table.row(f"{who}: counted once after the {ordinal(n)}, MiB", mib(figures["distinct_kib"]),
                      mib(first["distinct_kib"]), goal)
        for kind in sorted(last["kinds"], key=lambda k: -last["kinds"][k]["distinct_kib"]):
            table.row(f"  {kind}: counted once after the {ordinal(max(after))}, MiB",
                      mib(last["kinds"][kind]["distinct_kib"]), mib(first["kinds"].get(kind, {}).get("distinct_kib")))
        table.row(f"  PSS after the {ordinal(max(after))}, MiB", mib(last["pss_kib"]), mib(first["pss_kib"]))
        goal = f"the same   {verdict(all(f['processes'] == first['processes'] for f in after.values()))}" \
            if who == "Tarnivo" else ""
        table.row(f"  processes after the {ordinal(max(after))}", last["processes"], first["processes"], goal)
        clicks = run["to_wire"]
        way = "click" if who == "Tarnivo" else "addresses set"
        table.row(f"  {way} -> 11th request, the 1st search, ms", clicks[0], None)
        table.row(f"  {way} -> 11th request, the {ordinal(len(clicks))} search, ms", clicks[-1], clicks[0],
                  f"<= 1.10 x  {verdict(clicks[-1] <= 1.10 * clicks[0])}" if who == "Tarnivo" else "")
        table.row(f"  the same, median of the 2nd to the {ordinal(len(clicks))}, ms", statistics.median(clicks[1:]),
                  clicks[0])

    growth(searches, "Tarnivo")
    if searches.get("webengine"):
        growth(searches["webengine"], "Qt WebEngine alone")
    return table


def screen_reader_table(program, with_reader):
    table = Table("Tarnivo with an assistive technology active (the accessibility bus says so), beside without",
                  "without")
    for label, path in (("start-up: window mapped, ms", ("mapped",)), ("start-up: mapped and idle, ms", ("idle",)),
                        ("memory, 11 pages loaded: counted once, MiB", ("distinct_kib",)), ("  PSS, MiB", ("pss_kib",)),
                        ("  processes", ("processes",)),
                        ("  before the click: counted once, MiB", ("before_click_distinct_kib",)),
                        ("click-to-wire: 按钮1 -> 11th page request, ms", ("click_to_wire",)),
                        ("  of it on a CPU: the browser's main thread, ms", ("click_cpu", "main")),
                        ("  按钮1 once more, the views set up -> 11th request, ms", ("again_to_wire",)),
                        ("all 11 pages and pictures requested, ms", ("load",))):
        ours, theirs = median(with_reader, *path), median(program, *path)
        if label.endswith("MiB"):
            ours, theirs = mib(ours), mib(theirs)
        table.row(label, ours, theirs)
    table.row(f"idle CPU over {IDLE_SPAN:.0f} s, settled, whole tree, ms", with_reader[-1].get("settled_idle_cpu_ms"),
              program[-1].get("settled_idle_cpu_ms"))
    return table


def ordinal(n):
    suffix = {1: "st", 2: "nd", 3: "rd"}.get(n % 10, "th") if n % 100 not in (11, 12, 13) else "th"
    return f"{n}{suffix}"


def main_table(args, version, program, chromium_start, chromium_pages, passes, webengine, webengine_one, stolen):
    """The main table, Tarnivo beside Chromium: start-up, memory, click-to-wire, idle CPU."""
    title = [f"Tarnivo ({args.program}) beside {version or 'Chromium'}, on Xvfb 1280x1024x24",
             f"medians of {len(program)} runs each (Chromium with the eleven pages: {len(chromium_pages)} runs)"]
    if stolen is not None:
        title.append("of the machine's busy CPU time while the benchmark ran, the hypervisor took "
                     f"{stolen * 100:.0f} % (steal, /proc/stat): every duration measured grows with it")
    if args.program_flags:
        title.append(f"extra Chromium flags for Tarnivo: {args.program_flags}")
    if args.program_env:
        title.append(f"extra environment for Tarnivo: {' '.join(args.program_env)}")
    table = Table("\n".join(title), "Chromium")
    start_up_rows(table, program, chromium_start)
    memory_rows(table, program, chromium_pages)
    click_to_wire_rows(table, program, chromium_pages, webengine, webengine_one)
    idle_rows(table, program, chromium_pages, passes)
    return table


def start_up_rows(table, program, chromium_start):
    mapped, c_mapped = median(program, "mapped"), median(chromium_start, "mapped")
    table.row("start-up: window mapped, ms", mapped, c_mapped,
              "" if c_mapped is None else f"<= 0.25 x  {verdict(mapped <= 0.25 * c_mapped)}")
    table.row("start-up: mapped and idle, ms", median(program, "idle"), median(chromium_start, "idle"))


def memory_rows(table, program, chromium_pages):
    pss, c_pss = mib(median(program, "pss_kib")), mib(median(chromium_pages, "pss_kib"))
    distinct, c_distinct = mib(median(program, "distinct_kib")), mib(median(chromium_pages, "distinct_kib"))
    table.row("memory, 11 pages loaded: counted once, MiB", distinct, c_distinct,
              "" if c_distinct is None else f"<= 0.40 x  {verdict(distinct <= 0.4 * c_distinct)}")
    table.row("  PSS, MiB", pss, c_pss)
    table.row("  processes", median(program, "processes"), median(chromium_pages, "processes"))
    for kind in ("browser", "renderer", "zygote", "utility", "GPU"):
        def of(results, key):
            return median(results, "kinds", kind, key)
        ours_n, theirs_n = of(program, "processes"), of(chromium_pages, "processes")
        if ours_n is None and theirs_n is None:
            continue
        table.row(f"    {kind}: processes", ours_n, theirs_n)
        table.row(f"    {kind}: counted once, MiB", mib(of(program, "distinct_kib")),
                  mib(of(chromium_pages, "distinct_kib")))
        table.row(f"    {kind}: pages only one of them maps, median, MiB", mib(of(program, "own_kib")),
                  mib(of(chromium_pages, "own_kib")))
    for who, results in (("Tarnivo", program), ("Chromium", chromium_pages)):
        if results and results[-1].get("largest_file"):
            name, kib = results[-1]["largest_file"]
            table.row(f"  {who}: {name[:28]}, counted once, MiB", mib(kib) if who == "Tarnivo" else None,
                      None if who == "Tarnivo" else mib(kib))
    table.row("  before the click: PSS, MiB", mib(median(program, "before_click_kib")), None)
    table.row("  before the click: counted once, MiB", mib(median(program, "before_click_distinct_kib")), None)
    table.row("  before the click: processes", median(program, "before_click_processes"), None)


def click_to_wire_rows(table, program, chromium_pages, webengine, webengine_one):
    """The main table's rows of the way from the click to the wire, Qt WebEngine alone's beside it."""
    wire = median(program, "click_to_wire")
    table.row("click-to-wire: 按钮1 -> 11th page request, ms", wire, None, f"<= 30 ms   {verdict(wire <= 30)}")
    table.row("  the same, as the server parsed it, ms", median(program, "click_to_parsed"), None)
    table.row("  of it on a CPU: the browser's main thread, ms", median(program, "click_cpu", "main"), None)
    table.row("  of it on a CPU: the browser's network thread, ms", median(program, "click_cpu", "NetworkService"),
              None)
    for name, _, _, _ in PAGES:
        table.row(f"  按钮1 -> {name}, ms", median(program, "click_to_page", name), None)
    table.row("  按钮1 once more, the views set up -> 11th request, ms", median(program, "again_to_wire"), None)
    table.row("  Qt WebEngine alone, the eleven set in one go -> 11th request, ms", median(webengine, "set_to_wire"),
              None)
    table.row("    of it on a CPU: the main thread, ms", median(webengine, "set_cpu", "main"), None)
    table.row("    of it on a CPU: the network thread, ms", median(webengine, "set_cpu", "NetworkService"), None)
    table.row("  Qt WebEngine alone, the first address alone -> its request, ms", median(webengine_one, "set_to_wire"),
              None)
    table.row("    of it on a CPU: the main thread, ms", median(webengine_one, "set_cpu", "main"), None)
    table.row("  Chromium: start with 11 tabs -> 11th request, ms", None, median(chromium_pages, "tabs_to_wire"))
    table.row("all 11 pages and pictures requested, ms (*)", median(program, "load"), median(chromium_pages, "load"))


def idle_rows(table, program, chromium_pages, passes):
    """The main table's last rows: idle CPU, settled and right after loading, and one anchor pass."""
    idle_cpu = program[-1].get("idle_cpu_ms")
    c_idle_cpu = chromium_pages[-1].get("idle_cpu_ms") if chromium_pages else None
    settled = program[-1].get("settled_idle_cpu_ms")
    c_settled = chromium_pages[-1].get("settled_idle_cpu_ms") if chromium_pages else None
    table.row(f"idle CPU over {IDLE_SPAN:.0f} s, settled ({SETTLED_AFTER:.0f} s after asking), whole tree, ms",
              settled, c_settled,
              f"<= {IDLE_GOAL_MS:.0f} ms    {verdict(settled is not None and settled <= IDLE_GOAL_MS)}")
    table.row("  of it, the main thread, ms", program[-1].get("settled_idle_main_ms"),
              chromium_pages[-1].get("settled_idle_main_ms") if chromium_pages else None)
    table.row(f"idle CPU over {IDLE_SPAN:.0f} s right after loading, whole tree, ms", idle_cpu, c_idle_cpu)
    table.row("  of it, the main thread, ms", program[-1].get("idle_main_ms"),
              chromium_pages[-1].get("idle_main_ms") if chromium_pages else None)
    for name, micros in passes.items():
        table.row(f"one anchor pass ({name}), µs", micros, None)


def print_busiest_threads(program, chromium_pages):
    for who, results in (("Tarnivo", program), ("Chromium", chromium_pages)):
        for key, when in (("idle_threads", "right after loading"), ("settled_idle_threads", "settled")):
            threads = results[-1].get(key) if results else None
            if threads:
                print(f"{who} while idle {when}, the busiest threads (last run): "
                      + ", ".join(f"{kind}/{name} {ms:.2f} ms" for kind, name, ms in threads))


def print_largest_mappings(program):
    mappings = program[-1].get("mappings") or []
    if mappings:
        print("Tarnivo's browser process, largest mappings (last run): KiB of its pages, of them only it maps")
        for name, kib, own in mappings:
            print(f"  {name[:60]:60} {kib:>8} {own:>8}")
        print()


def print_runs(program, chromium_start, chromium_pages, webengine, webengine_one, firefox, searches, with_reader):
    """Every run's figures, program by program."""
    print("Tarnivo runs:  window %s ms; click-to-wire %s ms; counted once %s MiB; PSS %s MiB"
          % (", ".join(f"{r['mapped']:.0f}" for r in program), ", ".join(f"{r['click_to_wire']:.1f}" for r in program),
             ", ".join(f"{r['distinct_kib'] / 1024:.0f}" for r in program),
             ", ".join(f"{r['pss_kib'] / 1024:.0f}" for r in program)))
    if webengine:
        print("Qt WebEngine alone runs: 11th request %s ms after the first address was set"
              % ", ".join(f"{r['set_to_wire']:.1f}" for r in webengine))
    if webengine_one:
        print("Qt WebEngine alone, one address: its request %s ms after it was set"
              % ", ".join(f"{r['set_to_wire']:.1f}" for r in webengine_one))
    if chromium_start:
        print("Chromium runs: window %s ms; counted once %s MiB; PSS %s MiB"
              % (", ".join(f"{r['mapped']:.0f}" for r in chromium_start),
                 ", ".join(f"{r['distinct_kib'] / 1024:.0f}" for r in chromium_pages),
                 ", ".join(f"{r['pss_kib'] / 1024:.0f}" for r in chromium_pages)))
    if firefox and firefox[2]:
        print("Firefox runs: window %s ms; counted once %s MiB; PSS %s MiB"
              % (", ".join(f"{r['mapped']:.0f}" for r in firefox[1]),
                 ", ".join(f"{r['distinct_kib'] / 1024:.0f}" for r in firefox[2]),
                 ", ".join(f"{r['pss_kib'] / 1024:.0f}" for r in firefox[2])))
        print("Firefox's processes by kind (last run): " + ", ".join(
            f"{kind} {k['processes']} ({k['distinct_kib'] / 1024:.0f} MiB counted once)"
            for kind, k in sorted(firefox[2][-1]["kinds"].items(), key=lambda e: -e[1]["distinct_kib"])))
    if webengine and median(webengine, "distinct_kib") is not None:
        print("Qt WebEngine alone runs, the eleven pages loaded: counted once %s MiB"
              % ", ".join(f"{r['distinct_kib'] / 1024:.0f}" for r in webengine))
    if searches:
        print(f"Tarnivo's {len(searches['to_wire'])} searches, click-to-wire each, ms: "
              + ", ".join(f"{ms:.0f}" for ms in searches["to_wire"]))
        if searches.get("webengine"):
            print(f"Qt WebEngine alone, the same searches, addresses set -> 11th request each, ms: "
                  + ", ".join(f"{ms:.0f}" for ms in searches["webengine"]["to_wire"]))
    if with_reader:
        print("Tarnivo with an assistive technology runs: click-to-wire %s ms; counted once %s MiB; on the "
              "accessibility bus in %d of %d" % (", ".join(f"{r['click_to_wire']:.1f}" for r in with_reader),
                                                ", ".join(f"{r['distinct_kib'] / 1024:.0f}" for r in with_reader),
                                                sum(bool(r.get("on_bus")) for r in with_reader), len(with_reader)))


def print_notes(program, chromium_pages, firefox):
    print("Chromium's start-up opens about:blank. It has no 按钮1: its eleven pages are on its command line, and")
    print("(*) counts from its process start, Tarnivo's from the click; Firefox too has its pages on its command")
    print("line, with the fixture server as its proxy. PSS shares a library's pages among all processes on the")
    print("machine that map it; 'counted once' does not depend on what else runs.")
    for who, results in (("Tarnivo", program), ("Chromium", chromium_pages),
                         ("Firefox", firefox[2] if firefox else [])):
        unanswered = sorted({u.split("?", 1)[0] for r in results for u in r["unexpected"]})
        if unanswered:
            print(f"requests from {who} that no fixture answers (404): {', '.join(unanswered)}")


def report(args, version, program, chromium_start, chromium_pages, passes, webengine=(), webengine_one=(), stolen=None,
           firefox=None, searches=None, with_reader=None):
    """firefox: (version, start-up runs, page runs) or None; searches: run_searches' result or None;
    with_reader: the program's runs with an assistive technology active, or None."""
    main = main_table(args, version, program, chromium_start, chromium_pages, passes, webengine, webengine_one, stolen)
    tables = []
    if firefox:
        tables.append(firefox_table(program, firefox[1], firefox[2], firefox[0]))
    if webengine and median(webengine, "distinct_kib") is not None:
        tables.append(webengine_table(program, webengine))
    if searches:
        tables.append(searches_table(searches))
    if with_reader:
        tables.append(screen_reader_table(program, with_reader))
    width = max(len(r[0]) for t in [main] + tables for r in t.rows) + 1
    for table in [main] + tables:
        table.print(width)
    print()
    print_busiest_threads(program, chromium_pages)
    print_largest_mappings(program)
    print_runs(program, chromium_start, chromium_pages, webengine, webengine_one, firefox, searches, with_reader)
    print_notes(program, chromium_pages, firefox)
