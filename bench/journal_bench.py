"""What a clipboard change costs the disk, and how many changes are kept under load,
for Nurevo, CopyQ and Parcellite side by side (the programs and histories of
peer_bench.py, each alone on a private X server):

- bytes written per small copy: 20 copies of 1 KB, 500 ms apart, into a history of
  99 x 10 KB and of 99 x 1 MB; /proc/PID/io of the whole process tree before and
  after (wchar: what the program handed to write(); write_bytes: what reached the
  block device, 0 on a tmpfs), divided by 20, a second after the last copy;
- copies recorded of 2,000 made 5 ms apart (each watched until the next starts),
  with an empty history and with 99 x 1 MB, and the longest UI stall meanwhile
  (_NET_WM_PING every 10 ms from a process of its own).

NUREVO_BUILD points at the build to measure; BENCH_PEERS as in peer_bench.py,
which runs these rows itself on its own histories (`make bench`).
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from peer_bench import (LARGE, SMALL, CopyQProgram, NurevoProgram, ParcelliteProgram, Pinger, Run,  # noqa: E402
                        copies, ensure, tree)
from desktop import Desktop  # noqa: E402

SMALL_COPIES = 20
BURST = int(os.environ.get("BENCH_BURST", "2000"))


def io(pid):
    """wchar and write_bytes summed over the process tree."""
    total = {"wchar": 0, "write_bytes": 0}
    for p in tree(pid):
        try:
            for line in open(f"/proc/{p}/io"):
                key, _, value = line.partition(":")
                if key in total:
                    total[key] += int(value)
        except OSError:
            pass
    return total


def started(program, kind):
    run = Run(program, program.fresh(kind), click=True)
    if not program.has_main:
        program.close_main(run)
    # A program may watch the clipboard only a moment after its icon is up.
    time.sleep(2)
    return run


def measure(program):
    """The rows below for one program; the histories are built unless peer_bench.py
    built them already."""
    r = {}
    program.d = Desktop()
    try:
        for kind, size in (("small", SMALL), ("large", LARGE)):
            if kind not in program.templates:
                program.build(kind, size)
        for kind in ("small", "large"):
            run = started(program, kind)
            before = io(run.pid)
            copies(program.d, program.where(run), SMALL_COPIES, size=1024, fill="mixed", interval_ms=500,
                   timeout_ms=30000)
            time.sleep(1.5)
            after = io(run.pid)
            r[f"wchar_{kind}"] = (after["wchar"] - before["wchar"]) / SMALL_COPIES
            r[f"disk_{kind}"] = (after["write_bytes"] - before["write_bytes"]) / SMALL_COPIES
            run.stop()
        for kind in ("empty", "large"):
            run = started(program, kind)
            pinger = Pinger(program.d, program.ping_window(run))
            time.sleep(0.3)
            _, missed = copies(program.d, program.where(run), BURST, size=16, spacing_ms=5)
            time.sleep(1)
            r[f"stall_{kind}"] = pinger.stop()
            r[f"burst_{kind}"] = BURST - missed
            run.stop()
    finally:
        program.d.close()
    return r


ROWS = [
    ("wchar_small", "bytes written per small copy, 99 × 10 KB (wchar)", "%.0f"),
    ("wchar_large", "bytes written per small copy, 99 × 1 MB (wchar)", "%.0f"),
    ("disk_small", "bytes to disk per small copy, 99 × 10 KB (write_bytes)", "%.0f"),
    ("disk_large", "bytes to disk per small copy, 99 × 1 MB (write_bytes)", "%.0f"),
    ("burst_empty", f"copies seen of {BURST}, 5 ms apart, empty history", "%d"),
    ("burst_large", f"copies seen of {BURST}, 5 ms apart, 99 × 1 MB", "%d"),
    ("stall_empty", f"longest UI stall during the {BURST} copies, empty history (ms)", "%.0f"),
    ("stall_large", f"longest UI stall during the {BURST} copies, 99 × 1 MB (ms)", "%.0f"),
]


def main():
    wanted = os.environ.get("BENCH_PEERS", "copyq parcellite").split()
    programs = [NurevoProgram()]
    for cls in (CopyQProgram, ParcelliteProgram):
        if cls.package in wanted and ensure(cls.package):
            programs.append(cls())
    results = {p.name: measure(p) for p in programs}
    print("| measure | " + " | ".join(p.name for p in programs) + " |")
    print("|---|" + "---|" * len(programs))
    for key, label, fmt in ROWS:
        cells = [fmt % results[p.name][key] if key in results[p.name] else "–" for p in programs]
        print(f"| {label} | " + " | ".join(cells) + " |")
    for p in programs:
        if p.peer:
            print(f"Peer: {p.version()} (Debian package).")


if __name__ == "__main__":
    main()
