"""Time on a CPU of a process's main thread and of its threads of the given names, read every STEP
seconds from the moment a ThreadClock is made until stop(), so that what each spent between two
moments known only later (a click and the 11th request) can be taken afterwards.

The reading runs in a process of its own (this file, run as a script): a thread of the benchmark's
own would wait for the interpreter's lock behind the fixture server's threads just when the pages
are asked for, and miss the moments it is there to see."""

import os
import select
import subprocess
import sys
import time

STEP = 0.0005


class ThreadClock:
    def __init__(self, pid, names):
        self.tasks = {"main": pid}
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/comm") as f:
                    name = f.read().strip()
            except OSError:
                continue
            if name in names:
                self.tasks.setdefault(name, int(task))
        self.labels = list(self.tasks)
        self.reader = subprocess.Popen([sys.executable, os.path.abspath(__file__)]
                                       + [f"/proc/{pid}/task/{task}/schedstat" for task in self.tasks.values()],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.reader.stdout.readline()  # "reading": the first reading is taken
        self.samples = []  # (monotonic time, {label: ns on a CPU})

    def stop(self):
        self.reader.stdin.close()  # the reader takes one more reading and writes them all
        for line in self.reader.stdout:
            fields = line.split()
            self.samples.append((float(fields[0]), dict(zip(self.labels, map(int, fields[1:])))))
        self.reader.wait()

    def spent_ms(self, start, end):
        """ms on a CPU by label from start to end (monotonic), from the readings just outside them."""
        before = [values for at, values in self.samples if at <= start]
        after = [values for at, values in self.samples if at >= end]
        if not before or not after:
            return None
        return {label: (after[0][label] - before[-1][label]) / 1e6 for label in self.labels}


def read_until_stdin_closes(paths):
    files = [os.open(path, os.O_RDONLY) for path in paths]
    samples = []

    def reading():
        try:
            samples.append((time.monotonic(), [int(os.pread(fd, 64, 0).split()[0]) for fd in files]))
        except (OSError, ValueError, IndexError):  # the process has ended
            pass

    reading()
    print("reading", flush=True)
    while not select.select([sys.stdin], [], [], STEP)[0]:
        reading()
    reading()
    for at, values in samples:
        print(f"{at:.6f} " + " ".join(map(str, values)))


if __name__ == "__main__":
    read_until_stdin_closes(sys.argv[1:])
