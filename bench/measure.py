"""What the benchmark measures of a running process tree: its processes, memory (PSS, and every
physical page counted once, from /proc/PID/pagemap), CPU time, and ending it cleanly."""

import array
import os
import statistics
import signal
import time

IDLE_SPAN = 5.0                   # the idle CPU measure, s
SETTLED_AFTER = 20.0              # the settled idle measure starts this long after the pages were asked for, s


def wait_until(predicate, timeout, step=0.005):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = predicate()
        if result:
            return result
        time.sleep(step)
    return None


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
    return len(frames_of(pids)) * 4


def frames_of(pids, by_mapping=None):
    """The physical pages pids map; with by_mapping, also each mapping's pages by its name."""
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
            name = ""
            for line in lines:
                first = line.split(" ", 1)[0]
                if "-" in first and not first.endswith(":"):
                    low, high = first.split("-")
                    start, end = int(low, 16), int(high, 16)
                    fields = line.split(None, 5)
                    name = fields[5].strip() if len(fields) > 5 else "[anonymous]"
                elif line.startswith("Rss:") and int(line.split()[1]) > 0:
                    entries = array.array("Q")
                    data = os.pread(pagemap, (end - start) // 4096 * 8, start // 4096 * 8)
                    entries.frombytes(data[:len(data) // 8 * 8])
                    mapped = {e & frame for e in entries if e & present}
                    frames.update(mapped)
                    if by_mapping is not None:
                        by_mapping.setdefault(os.path.basename(name) if name.startswith("/") else name,
                                              set()).update(mapped)
        except OSError:
            pass
        finally:
            os.close(pagemap)
    return frames


def process_kind(pid):
    """browser, renderer, zygote, utility or GPU, from Chromium's --type switch; for Firefox's
    -contentproc, its last argument (tab, rdd, socket, utility, forkserver …)."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            # A zygote's children may rewrite their command line into one string.
            arguments = f.read().replace(b"\0", b" ").split()
    except OSError:
        return "gone"
    if b"-contentproc" in arguments:
        return arguments[-1].decode(errors="replace")
    for argument in arguments:
        if argument.startswith(b"--type="):
            kind = argument[len("--type="):].decode(errors="replace")
            if kind == "zygote" and process_kind(parents().get(pid, 0)) == "zygote":
                return "renderer"  # forked by the zygote, with its command line
            return "GPU" if kind == "gpu-process" else kind
    return "browser"


def pages_by_process(pids):
    """Each process's physical pages, each by mapping name too: read once, for memory_by_kind and
    largest_file."""
    pages = {}
    for pid in pids:
        by_mapping = {}
        pages[pid] = (frames_of([pid], by_mapping), by_mapping)
    return pages


def memory_by_kind(pages):
    """For each kind of process: how many, their pages counted once (a page that processes of
    two kinds share counts in both) and PSS, KiB, and the median of what each of them alone maps
    (its own heap and stacks, none of the libraries it shares). pages: from pages_by_process."""
    seen = {}
    for mapped, _ in pages.values():
        for frame in mapped:
            seen[frame] = seen.get(frame, 0) + 1
    kinds = {}
    for pid in pages:
        kinds.setdefault(process_kind(pid), []).append(pid)
    return {kind: {"processes": len(members),
                   "distinct_kib": len(set().union(*(pages[p][0] for p in members))) * 4,
                   "pss_kib": pss_kib(members),
                   "own_kib": statistics.median(sum(1 for f in pages[p][0] if seen[f] == 1) * 4 for p in members)}
            for kind, members in kinds.items()}


def largest_file(pages):
    """The file the tree maps most of (the web engine's library, Chromium's program), and its
    pages counted once, KiB. pages: from pages_by_process."""
    by_mapping = {}
    for _, mappings in pages.values():
        for name, frames in mappings.items():
            by_mapping.setdefault(name, set()).update(frames)
    files = [(name, len(frames) * 4) for name, frames in by_mapping.items() if not name.startswith("[")
             and "(deleted)" not in name]
    return max(files, key=lambda entry: entry[1]) if files else ("", 0)


def largest_mappings(root, pids, count=8):
    """The browser process's largest mappings by name (a library, [heap], [anonymous]), KiB of
    its pages, and of them the pages no other process of the tree maps."""
    mine = {}
    frames_of([root], mine)
    others = frames_of([p for p in pids if p != root])
    sizes = [(name, len(frames) * 4, len(frames - others) * 4) for name, frames in mine.items()]
    return sorted(sizes, key=lambda entry: -entry[1])[:count]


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


def cpu_ticks():
    """The machine's CPU time so far, in clock ticks, from /proc/stat: (busy, stolen). On a virtual
    machine the hypervisor may run others on our CPUs ("steal"), and every duration measured grows
    with it."""
    with open("/proc/stat") as f:
        fields = [int(value) for value in f.readline().split()[1:]]
    user, nice, system, idle, iowait, irq, softirq, steal = fields[:8]
    return user + nice + system + irq + softirq + steal, steal


def idle_cpu_ms(root, marker=None):
    """CPU time of the whole tree over IDLE_SPAN, and of the root's main thread alone."""
    def everything():
        pids = process_tree(root)
        return pids + (strays(marker, set(pids)) if marker else [])

    before = cpu_ns(everything())
    time.sleep(IDLE_SPAN)
    after = cpu_ns(everything())
    spent = {key: ns - before.get(key, 0) for key, ns in after.items()}
    return sum(spent.values()) / 1e6, spent.get((root, root), 0) / 1e6, busiest_threads(spent)


def busiest_threads(spent, count=6):
    """The threads that spent the most, as (process kind, thread name, ms), summed over the
    processes of a kind."""
    totals = {}
    for (pid, task), ns in spent.items():
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                name = f.read().strip()
        except OSError:
            name = "?"
        key = (process_kind(pid), name)
        totals[key] = totals.get(key, 0) + ns / 1e6
    return sorted(((kind, name, ms) for (kind, name), ms in totals.items() if ms > 0), key=lambda e: -e[2])[:count]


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
