"""The layout benchmark: one anchor pass."""

import os
import re
import subprocess



def anchor_pass(executable):
    out = subprocess.run([executable, "-minimumtotal", "500"], capture_output=True, text=True,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    found = {}
    for row, value in re.findall(r'RESULT : \S+:"([^"]+)":\s*\n\s*([0-9.e+-]+) msecs per iteration', out.stdout):
        found[row] = float(value) * 1000  # µs
    if out.returncode != 0 or not found:
        raise RuntimeError("the layout benchmark failed:\n" + out.stdout + out.stderr)
    return found
