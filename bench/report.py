"""The report: Tarnivo's figures beside Chromium's, with their ratios and the goals."""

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


def report(args, version, program, chromium_start, chromium_pages, passes, floor=(), floor_one=(), stolen=None):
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
    settled = program[-1].get("settled_idle_cpu_ms")
    c_settled = chromium_pages[-1].get("settled_idle_cpu_ms") if chromium_pages else None

    row("start-up: window mapped, ms", mapped, c_mapped,
        "" if c_mapped is None else f"<= 0.25 x  {verdict(mapped <= 0.25 * c_mapped)}")
    row("start-up: mapped and idle, ms", median(program, "idle"), median(chromium_start, "idle"))
    row("memory, 11 pages loaded: counted once, MiB", distinct, c_distinct,
        "" if c_distinct is None else f"<= 0.40 x  {verdict(distinct <= 0.4 * c_distinct)}")
    row("  PSS, MiB", pss, c_pss)
    row("  processes", median(program, "processes"), median(chromium_pages, "processes"))
    for kind in ("browser", "renderer", "zygote", "utility", "GPU"):
        def of(results, key):
            return median(results, "kinds", kind, key)
        ours_n, theirs_n = of(program, "processes"), of(chromium_pages, "processes")
        if ours_n is None and theirs_n is None:
            continue
        row(f"    {kind}: processes", ours_n, theirs_n)
        row(f"    {kind}: counted once, MiB", mib(of(program, "distinct_kib")), mib(of(chromium_pages, "distinct_kib")))
        row(f"    {kind}: pages only one of them maps, median, MiB", mib(of(program, "own_kib")),
            mib(of(chromium_pages, "own_kib")))
    for who, results in (("Tarnivo", program), ("Chromium", chromium_pages)):
        if results and results[-1].get("largest_file"):
            name, kib = results[-1]["largest_file"]
            row(f"  {who}: {name[:28]}, counted once, MiB", mib(kib) if who == "Tarnivo" else None,
                None if who == "Tarnivo" else mib(kib))
    row("  before the click: PSS, MiB", mib(median(program, "before_click_kib")), None)
    row("  before the click: counted once, MiB", mib(median(program, "before_click_distinct_kib")), None)
    row("  before the click: processes", median(program, "before_click_processes"), None)
    row("click-to-wire: 按钮1 -> 11th page request, ms", wire, None, f"<= 30 ms   {verdict(wire <= 30)}")
    row("  the same, as the server parsed it, ms", median(program, "click_to_parsed"), None)
    row("  of it on a CPU: the browser's main thread, ms", median(program, "click_cpu", "main"), None)
    row("  of it on a CPU: the browser's network thread, ms", median(program, "click_cpu", "NetworkService"),
        None)
    for name, _, _, _ in PAGES:
        row(f"  按钮1 -> {name}, ms", median(program, "click_to_page", name), None)
    row("  按钮1 once more, the views set up -> 11th request, ms", median(program, "again_to_wire"), None)
    row("  Qt WebEngine alone, the eleven set in one go -> 11th request, ms", median(floor, "set_to_wire"), None)
    row("    of it on a CPU: the main thread, ms", median(floor, "set_cpu", "main"), None)
    row("    of it on a CPU: the network thread, ms", median(floor, "set_cpu", "NetworkService"), None)
    row("  Qt WebEngine alone, the first address alone -> its request, ms", median(floor_one, "set_to_wire"), None)
    row("    of it on a CPU: the main thread, ms", median(floor_one, "set_cpu", "main"), None)
    row("  Chromium: start with 11 tabs -> 11th request, ms", None, median(chromium_pages, "tabs_to_wire"))
    row("all 11 pages and pictures requested, ms (*)", median(program, "load"), median(chromium_pages, "load"))
    row(f"idle CPU over {IDLE_SPAN:.0f} s, settled ({SETTLED_AFTER:.0f} s after asking), whole tree, ms", settled,
        c_settled, f"<= {IDLE_GOAL_MS:.0f} ms    {verdict(settled is not None and settled <= IDLE_GOAL_MS)}")
    row("  of it, the main thread, ms", program[-1].get("settled_idle_main_ms"),
        chromium_pages[-1].get("settled_idle_main_ms") if chromium_pages else None)
    row(f"idle CPU over {IDLE_SPAN:.0f} s right after loading, whole tree, ms", idle_cpu, c_idle_cpu)
    row("  of it, the main thread, ms", program[-1].get("idle_main_ms"),
        chromium_pages[-1].get("idle_main_ms") if chromium_pages else None)
    for name, micros in passes.items():
        row(f"one anchor pass ({name}), µs", micros, None)

    width = max(len(r[0]) for r in rows) + 1
    print()
    print(f"Tarnivo ({args.program}) beside {version or 'Chromium'}, on Xvfb 1280x1024x24")
    print(f"medians of {len(program)} runs each (Chromium with the eleven pages: {len(chromium_pages)} runs)")
    if stolen is not None:
        print(f"of the machine's busy CPU time while the benchmark ran, the hypervisor took {stolen * 100:.0f} % "
              "(steal, /proc/stat): every duration measured grows with it")
    if args.program_flags:
        print(f"extra Chromium flags for Tarnivo: {args.program_flags}")
    if args.program_env:
        print(f"extra environment for Tarnivo: {' '.join(args.program_env)}")
    print(f"{'':{width}} {'Tarnivo':>9} {'Chromium':>9} {'ratio':>6}  goal")
    for label, ours, theirs, share, goal in rows:
        print(f"{label:{width}} {ours:>9} {theirs:>9} {share:>6}  {goal}")
    print()
    for who, results in (("Tarnivo", program), ("Chromium", chromium_pages)):
        for key, when in (("idle_threads", "right after loading"), ("settled_idle_threads", "settled")):
            threads = results[-1].get(key) if results else None
            if threads:
                print(f"{who} while idle {when}, the busiest threads (last run): "
                      + ", ".join(f"{kind}/{name} {ms:.2f} ms" for kind, name, ms in threads))
    mappings = program[-1].get("mappings") or []
    if mappings:
        print("Tarnivo's browser process, largest mappings (last run): KiB of its pages, of them only it maps")
        for name, kib, own in mappings:
            print(f"  {name[:60]:60} {kib:>8} {own:>8}")
        print()
    print("Tarnivo runs:  window %s ms; click-to-wire %s ms; counted once %s MiB; PSS %s MiB"
          % (", ".join(f"{r['mapped']:.0f}" for r in program), ", ".join(f"{r['click_to_wire']:.1f}" for r in program),
             ", ".join(f"{r['distinct_kib'] / 1024:.0f}" for r in program),
             ", ".join(f"{r['pss_kib'] / 1024:.0f}" for r in program)))
    if floor:
        print("Qt WebEngine alone runs: 11th request %s ms after the first address was set"
              % ", ".join(f"{r['set_to_wire']:.1f}" for r in floor))
    if floor_one:
        print("Qt WebEngine alone, one address: its request %s ms after it was set"
              % ", ".join(f"{r['set_to_wire']:.1f}" for r in floor_one))
    if chromium_start:
        print("Chromium runs: window %s ms; counted once %s MiB; PSS %s MiB"
              % (", ".join(f"{r['mapped']:.0f}" for r in chromium_start),
                 ", ".join(f"{r['distinct_kib'] / 1024:.0f}" for r in chromium_pages),
                 ", ".join(f"{r['pss_kib'] / 1024:.0f}" for r in chromium_pages)))
    print("Chromium's start-up opens about:blank. It has no 按钮1: its eleven pages are on its command line, and")
    print("(*) counts from its process start, Tarnivo's from the click. PSS shares a library's pages among all")
    print("processes on the machine that map it; 'counted once' does not depend on what else runs.")
    for who, results in (("Tarnivo", program), ("Chromium", chromium_pages)):
        unanswered = sorted({u.split("?", 1)[0] for r in results for u in r["unexpected"]})
        if unanswered:
            print(f"requests from {who} that no fixture answers (404): {', '.join(unanswered)}")
