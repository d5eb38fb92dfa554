"""Whole-process figures of the real binary on headless sway, with no X server,
the clipboard through data-control and the tray over StatusNotifierItem.

idle CPU     nanoseconds on a CPU per second (schedstat of every thread) and
             wake-ups per second, over BENCH_IDLE_S seconds (default 30)
latency      from another program taking the clipboard (wlowner --lines) to the
             program's tray tip showing the new text (the tip and the title
             change in the same step), over 50 copies 50 ms apart
memory       resident set size when idle and after 100 copies
plain loop   a 10 MB text from a source that writes it in one plain loop of
             write() calls (wlowner --size): from its taking the clipboard to the
             tip, and whether the text put back after it exits is whole
"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import sni  # noqa: E402
from wayland import WLOWNER, Sway, WaylandNurevo  # noqa: E402
from gi.repository import GLib  # noqa: E402

# Samples of every row that times something; a row with fewer fails the run.
SAMPLES = max(6, int(os.environ.get("BENCH_SAMPLES", "6")))


def schedstat(pid):
    """{thread: (nanoseconds on a CPU, times scheduled in)} of every thread of the process."""
    out = {}
    for t in os.listdir(f"/proc/{pid}/task"):
        try:
            a, _wait, n = open(f"/proc/{pid}/task/{t}/schedstat").read().split()
        except (OSError, ValueError):
            continue
        out[t] = (int(a), int(n))
    return out


def schedstat_delta(before, after):
    """What the threads alive at the end did since `before`; a thread that ended meanwhile
    takes its counts with it, so totals are not subtracted."""
    ns = runs = 0
    for key, (a, n) in after.items():
        a0, n0 = before.get(key, (0, 0))
        ns += a - a0
        runs += n - n0
    return ns, runs


def rss_mib(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    return float("nan")


def percentile(values, p):
    if not values:
        return float("nan")
    s = sorted(values)
    return s[min(len(s) - 1, int(round(p / 100 * (len(s) - 1))))]


def latencies(d, n, count, interval_ms=50, size=0):
    """Milliseconds from each copy to the tip that shows it; and the copies never shown."""
    owner = subprocess.Popen([WLOWNER, "--lines"], env=d.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             text=True, start_new_session=True)
    d.procs.append(owner)
    shown = []

    def on_tip(*_args):
        shown.append((time.monotonic_ns(), sni.tip_text(d.bus, n.name, n.obj)))
    sub = d.bus.signal_subscribe(n.name, sni.ITEM, "NewToolTip", n.obj, None, 0, on_tip)
    context = GLib.MainContext.default()
    sent = []
    for i in range(count):
        text = f"bench {i} " + ("x" * size)
        owner.stdin.write(text + "\n")
        owner.stdin.flush()
        sent.append((int(owner.stdout.readline().split()[1]), text[:20]))
        end = time.monotonic() + interval_ms / 1000
        while time.monotonic() < end:
            context.iteration(False)
            time.sleep(0.0005)
    end = time.monotonic() + 3
    while time.monotonic() < end:
        context.iteration(False)
        time.sleep(0.001)
    d.bus.signal_unsubscribe(sub)
    owner.stdin.close()
    owner.wait(timeout=10)
    result, missed = [], 0
    for t0, tip in sent:
        t1 = next((t for t, shown_tip in shown if shown_tip == tip and t >= t0), None)
        if t1 is None:
            missed += 1
        else:
            result.append((t1 - t0) / 1e6)
    return result, missed


def plain_loop_copy(d, n, tag, size=10 * 1000 * 1000):
    """Milliseconds from a plain-loop source taking the clipboard to the tip; and
    whether the text put back after the source exits has all `size` bytes."""
    shown = []
    sub = d.bus.signal_subscribe(n.name, sni.ITEM, "NewToolTip", n.obj, None, 0,
                                 lambda *_a: shown.append((time.monotonic_ns(), sni.tip_text(d.bus, n.name, n.obj))))
    pattern = f"plain {tag} " + "0123456789"
    tip_text = (pattern * 2)[:20]
    owner = subprocess.Popen([WLOWNER, "--text", pattern, "--size", str(size)], env=d.env, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, start_new_session=True)
    d.procs.append(owner)
    owner.stdout.readline()
    t0 = time.monotonic_ns()
    context = GLib.MainContext.default()
    end = time.monotonic() + 15
    while time.monotonic() < end and not any(tip == tip_text for _, tip in shown):
        context.iteration(False)
        time.sleep(0.0005)
    d.bus.signal_unsubscribe(sub)
    t1 = next((t for t, tip in shown if tip == tip_text), None)
    owner.kill()
    owner.wait()
    time.sleep(0.5)
    r = subprocess.run(["wl-paste", "--no-newline"], env=d.env, capture_output=True, timeout=10)
    return (t1 - t0) / 1e6 if t1 else float("nan"), len(r.stdout) == size


def main():
    idle_s = float(os.environ.get("BENCH_IDLE_S", "30"))
    d = Sway()
    try:
        n = WaylandNurevo(d)
        n.name, n.obj = n.item()
        time.sleep(2)
        pid = n.proc.pid
        rss_idle = rss_mib(pid)
        stats0, t0 = schedstat(pid), time.monotonic()
        time.sleep(idle_s)
        (ns, scheduled), span = schedstat_delta(stats0, schedstat(pid)), time.monotonic() - t0
        idle, wakeups = ns / span, scheduled / span
        lat, missed = latencies(d, n, 50)
        latencies(d, n, 50, interval_ms=10)
        rss_100 = rss_mib(pid)
        big, _ = latencies(d, n, SAMPLES, interval_ms=1500, size=10 * 1024 * 1024)
        plain = [plain_loop_copy(d, n, i) for i in range(SAMPLES)]
        timed = [p[0] for p in plain if p[0] == p[0]]
        rows = [
            ("idle CPU over %d s" % idle_s, "%.0f ns/s" % idle),
            ("idle wake-ups over %d s" % idle_s, "%.3f /s" % wakeups),
            ("copy -> recorded p50", "%.1f ms" % percentile(lat, 50)),
            ("copy -> recorded p95", "%.1f ms" % percentile(lat, 95)),
            ("copies seen of 50 (50 ms apart)", "%d" % (50 - missed)),
            ("10 MB copy -> recorded (median of %d)" % SAMPLES,
             "%.0f ms" % (statistics.median(big) if big else float("nan"))),
            ("10 MB plain-loop copy -> recorded (median of %d)" % SAMPLES,
             "%.0f ms" % (statistics.median(timed) if timed else float("nan"))),
            ("10 MB plain-loop copies put back whole", "%d of %d" % (sum(p[1] for p in plain), SAMPLES)),
            ("resident memory idle", "%.1f MiB" % rss_idle),
            ("resident memory after 100 copies", "%.1f MiB" % rss_100),
        ]
        width = max(len(r[0]) for r in rows)
        print("| measure (headless sway, data-control) | Nurevo |")
        print("|---|---|")
        for name, value in rows:
            print(f"| {name:<{width}} | {value} |")
        n.terminate()
    finally:
        d.close()
    short = [f"{name} {len(got)}" for name, got in (("latency", lat), ("10 MB copy", big), ("plain loop", timed))
             if len(got) < SAMPLES]
    if short:
        print("Too few samples: " + ", ".join(short) + ".", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
