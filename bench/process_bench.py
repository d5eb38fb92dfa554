"""Whole-process figures of the real binary on a private X server.

idle CPU     share of one core used over BENCH_IDLE_S seconds (default 30) with
             nothing happening
latency      from another program taking the clipboard to the program showing
             the new text in its title, over 50 copies 50 ms apart
memory       resident set size when idle and after 100 copies
"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from desktop import CLIPOWNER, Desktop, Nurevo, wait_for  # noqa: E402

CLK_TCK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def rss_mib(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    return float("nan")


def latencies(desktop, window, count, interval_ms=50, size=0):
    out = subprocess.run([CLIPOWNER, "latency", "--window", str(window), "--count", str(count),
                          "--interval-ms", str(interval_ms), "--size", str(size)],
                         env=desktop.env, capture_output=True, text=True, timeout=600).stdout.split()
    values = [float(v) for v in out if v != "miss"]
    return values, out.count("miss")


def percentile(values, p):
    if not values:
        return float("nan")
    values = sorted(values)
    k = max(0, min(len(values) - 1, int(round(p / 100 * len(values) + 0.5)) - 1))
    return values[k]


def main():
    idle_s = float(os.environ.get("BENCH_IDLE_S", "30"))
    d = Desktop()
    try:
        n = Nurevo(d)
        n.tray_icon()
        window = n.open_main()
        time.sleep(2)
        pid = n.proc.pid
        rss_idle = rss_mib(pid)
        c0 = cpu_seconds(pid)
        time.sleep(idle_s)
        idle = (cpu_seconds(pid) - c0) / idle_s * 100
        lat, missed = latencies(d, window, 50)
        more, _ = latencies(d, window, 50, interval_ms=10)
        rss_100 = rss_mib(pid)
        big, big_missed = latencies(d, window, 3, interval_ms=500, size=10 * 1024 * 1024)
        rows = [
            ("idle CPU over %d s" % idle_s, "%.3f %% of one core" % idle),
            ("copy -> recorded p50", "%.1f ms" % percentile(lat, 50)),
            ("copy -> recorded p95", "%.1f ms" % percentile(lat, 95)),
            ("copies seen of 50 (50 ms apart)", "%d" % (50 - missed)),
            ("10 MB copy -> recorded (median of 3)", "%.0f ms" % (statistics.median(big) if big else float("nan"))),
            ("resident memory idle", "%.1f MiB" % rss_idle),
            ("resident memory after 100 copies", "%.1f MiB" % rss_100),
        ]
        width = max(len(r[0]) for r in rows)
        print("| measure | Nurevo |")
        print("|---|---|")
        for name, value in rows:
            print(f"| {name:<{width}} | {value} |")
        n.terminate()
    finally:
        d.close()


if __name__ == "__main__":
    main()
