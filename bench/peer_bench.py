"""Nurevo beside a clipboard manager users already know (CopyQ), measured the same way.

Each program runs alone on a private X server (Xvfb + openbox + trayer) with a
private HOME and data folder. Both show the current clipboard text in their main
window's title once they have recorded it (CopyQ updates its title after saving
the new item), so the same helper times both: clipowner takes the clipboard and
watches the title through PropertyNotify events, with no polling.

CopyQ comes from Debian; it is installed here when missing (apt-get as root or
through sudo), never as a dependency of the project.
"""

import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from desktop import CLIPOWNER, NUREVO, Desktop, wait_for  # noqa: E402

CLK_TCK = os.sysconf("SC_CLK_TCK")
STARTS = int(os.environ.get("BENCH_STARTS", "3"))


# Processes -----------------------------------------------------------------

def tree(pid):
    """pid and every live descendant."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            fields = open(f"/proc/{entry}/stat").read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def cpu_seconds(pid):
    """User + system time of the tree, children that were already reaped included."""
    total = 0
    for p in tree(pid):
        try:
            f = open(f"/proc/{p}/stat").read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += int(f[11]) + int(f[12]) + int(f[13]) + int(f[14])
    return total / CLK_TCK


def memory_mib(pid):
    """(resident, proportional) set size of the tree in MiB."""
    rss = pss = 0
    for p in tree(pid):
        try:
            for line in open(f"/proc/{p}/smaps_rollup"):
                if line.startswith("Rss:"):
                    rss += int(line.split()[1])
                elif line.startswith("Pss:"):
                    pss += int(line.split()[1])
        except OSError:
            continue
    return rss / 1024, pss / 1024


def latencies(desktop, window, count, interval_ms=50, size=0, spacing_ms=0, ping_ms=0):
    argv = [CLIPOWNER, "latency", "--window", str(window), "--count", str(count), "--interval-ms", str(interval_ms),
            "--size", str(size), "--spacing-ms", str(spacing_ms), "--ping-ms", str(ping_ms)]
    out = subprocess.run(argv, env=desktop.env, capture_output=True, text=True, timeout=600).stdout.splitlines()
    values, missed, stall = [], 0, float("nan")
    for line in out:
        if line.startswith("stall"):
            stall = float(line.split()[1])
        elif line == "miss":
            missed += 1
        elif line:
            values.append(float(line))
    return values, missed, stall


def percentile(values, p):
    if not values:
        return float("nan")
    values = sorted(values)
    k = max(0, min(len(values) - 1, int(round(p / 100 * len(values) + 0.5)) - 1))
    return values[k]


def windows_of(desktop, classname):
    """(window, width, height, y) of every window of that class."""
    found = []
    for w in desktop.x(["xdotool", "search", "--classname", classname], check=False).split():
        geo = desktop.x(["xdotool", "getwindowgeometry", "--shell", w], check=False)
        vals = dict(line.split("=", 1) for line in geo.split() if "=" in line)
        if vals:
            found.append((int(w), int(vals["WIDTH"]), int(vals["HEIGHT"]), int(vals["X"]), int(vals["Y"])))
    return found


def tray_icon(desktop, classname):
    for w, width, height, x, y in windows_of(desktop, classname):
        if 4 < width <= 32 and y < 24:
            return x + width // 2, y + height // 2
    return None


def viewable(desktop, wid):
    out = desktop.x(["xwininfo", "-id", str(wid)], check=False)
    return "IsViewable" in out


# The two programs ------------------------------------------------------------

class Program:
    name = ""
    classname = ""

    def __init__(self):
        self.d = None
        self.proc = None

    def desktop(self):
        self.d = Desktop()
        return self.d

    def main_window(self):
        for w, width, _h, _x, y in windows_of(self.d, self.classname):
            if width > 100 and viewable(self.d, w):
                return w
        return None

    def timed_start(self):
        """Seconds from exec to the tray icon, and to the main window open after a press on it."""
        t0 = time.monotonic()
        self.start()
        pos = wait_for(lambda: tray_icon(self.d, self.classname), timeout=30, interval=0.005, what="tray icon")
        t_tray = time.monotonic() - t0
        self.d.click(*pos)
        wait_for(self.main_window, timeout=30, interval=0.005, what="main window")
        t_main = time.monotonic() - t0
        return t_tray, t_main

    def loaded(self):
        """How many history entries the program holds, where it can say without its window."""
        return None

    def open_main(self):
        pos = wait_for(lambda: tray_icon(self.d, self.classname), timeout=30, what="tray icon")
        self.d.click(*pos)
        return wait_for(self.main_window, timeout=30, what="main window")

    def stop(self):
        if self.proc and self.proc.poll() is None:
            for p in reversed(tree(self.proc.pid)[1:]):
                try:
                    os.kill(p, signal.SIGTERM)
                except ProcessLookupError:
                    pass
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        wait_for(lambda: tray_icon(self.d, self.classname) is None, timeout=10, what="tray icon gone")


def entry_text(kind, k, size):
    """A text of about `size` bytes in CP932: lines of 98 characters, Japanese and ASCII mixed."""
    lines, n, j = [], 0, 0
    while n < size:
        head = f"{kind}{k:03d} 行{j:04d} クリップボード "
        line = head + "abcdefghijklmnopqrstuvwxyz0123456789" * 3
        line = line[:70]
        lines.append(line)
        n += len(line.encode("cp932")) + 2
        j += 1
    return lines


class NurevoProgram(Program):
    name = "Nurevo"
    classname = "nurevo"

    def fresh(self, full):
        self.folder = tempfile.mkdtemp(dir=self.d.tmp, prefix="data-")
        if full:
            self.write_full(self.folder)

    @staticmethod
    def write_full(folder):
        out = ["////////  Nurevo by Tobimaru  ///////"]
        for s in range(1, 5):
            for b in range(1, 11):
                out += entry_text("定型文", b + (s - 1) * 10, 10 * 1024)
                out.append("*+#$%%!+-=Button%02d_%02d" % (s, b))
        out += ["////////        End of FILE     //////////", "Support:https://example.invalid/nurevo"]
        with open(os.path.join(folder, "nurevo_BUTTON.txt"), "wb") as f:
            f.write(("\r\n".join(out) + "\r\n").encode("cp932"))
        out = ['"Nurevo\u3000過去のクリップ内容\u3000byTobimaru"']
        for k in range(99):
            out += entry_text("履歴", k, 100 * 1024)
            out.append("*+#$%!+-=ago_Divide")
        with open(os.path.join(folder, "nurevo_KAKO.txt"), "wb") as f:
            f.write(("\r\n".join(out) + "\r\n").encode("cp932"))

    def start(self):
        self.proc = subprocess.Popen([NUREVO], cwd=self.folder, env=self.d.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        self.d.procs.append(self.proc)

    def main_window(self):
        ws = self.d.windows("  …  Nurevo$") or self.d.windows("^Nurevo  Ver ")
        return ws[0] if ws else None


class CopyQProgram(Program):
    name = "CopyQ"
    classname = "copyq"

    def fresh(self, full):
        home = tempfile.mkdtemp(dir=self.d.tmp, prefix="home-")
        if full:
            if not getattr(self, "full_home", None):
                self.full_home = tempfile.mkdtemp(dir=self.d.tmp, prefix="full-")
                self.use(self.full_home)
                self.fill()
            shutil.rmtree(home)
            shutil.copytree(self.full_home, home)
        self.use(home)

    def use(self, home):
        self.env = dict(self.d.env, HOME=home)
        for k, sub in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                       ("XDG_CACHE_HOME", ".cache")):
            self.env[k] = os.path.join(home, sub)
            os.makedirs(self.env[k], exist_ok=True)

    def fill(self):
        # Through its own command line, then ended so that it saves.
        self.start()
        wait_for(lambda: tray_icon(self.d, self.classname), timeout=30, what="tray icon")
        for k in range(99):
            self.cli(["add", "-"], "\n".join(entry_text("履歴", k, 100 * 1024)))
        assert self.cli(["count"]).strip() == "99"
        self.cli(["exit"])
        self.proc.wait(timeout=30)
        wait_for(lambda: tray_icon(self.d, self.classname) is None, timeout=10, what="tray icon gone")

    def loaded(self):
        return int(self.cli(["count"]).strip() or -1)

    def cli(self, args, stdin=None):
        return subprocess.run(["copyq", *args], env=self.env, input=stdin, capture_output=True, text=True,
                              timeout=60).stdout

    def start(self):
        self.proc = subprocess.Popen(["copyq"], env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        self.d.procs.append(self.proc)


def ensure_copyq():
    if shutil.which("copyq"):
        return True
    sudo = [] if os.geteuid() == 0 else (["sudo", "-n"] if shutil.which("sudo") else None)
    if sudo is None:
        print("CopyQ is missing and neither root nor sudo is available: peer skipped", file=sys.stderr)
        return False
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    print("installing CopyQ from Debian for the comparison ...", file=sys.stderr)
    r = subprocess.run(sudo + ["apt-get", "install", "-y", "--no-install-recommends", "copyq"], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        subprocess.run(sudo + ["apt-get", "update"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        r = subprocess.run(sudo + ["apt-get", "install", "-y", "--no-install-recommends", "copyq"], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return r.returncode == 0 and shutil.which("copyq") is not None


# The measures ----------------------------------------------------------------

def measure(program, idle_s):
    r = {}
    program.desktop()
    try:
        for full in (False, True):
            trays, mains = [], []
            for _ in range(STARTS):
                program.fresh(full)
                t_tray, t_main = program.timed_start()
                trays.append(t_tray * 1000)
                mains.append(t_main * 1000)
                if full:
                    r["loaded"] = program.loaded()
                program.stop()
            key = "full" if full else "empty"
            r[f"start_tray_{key}"] = statistics.median(trays)
            r[f"start_main_{key}"] = statistics.median(mains)

        program.fresh(False)
        program.start()
        window = program.open_main()
        time.sleep(2)
        pid = program.proc.pid
        r["rss_idle"], r["pss_idle"] = memory_mib(pid)
        c0 = cpu_seconds(pid)
        time.sleep(idle_s)
        r["idle"] = (cpu_seconds(pid) - c0) / idle_s * 100
        lat, _missed, _ = latencies(program.d, window, 50)
        r["p50"], r["p95"] = percentile(lat, 50), percentile(lat, 95)
        before = program.loaded()
        _, missed, _ = latencies(program.d, window, 50, spacing_ms=50)
        r["burst"] = 50 - missed
        time.sleep(0.5)
        after = program.loaded()
        r["burst_kept"] = after - before if before is not None and after is not None else None
        time.sleep(1)
        r["rss_100"], r["pss_100"] = memory_mib(pid)
        big, _, stall = latencies(program.d, window, 3, interval_ms=1000, size=10 * 1024 * 1024, ping_ms=10)
        r["big"] = statistics.median(big) if big else float("nan")
        r["big_seen"] = len(big)
        r["stall"] = stall
        program.stop()
    finally:
        program.d.close()
    return r


ROWS = [
    # key, label, unit, format, lower is better
    ("idle", "idle CPU over {idle} s", "% of one core", "%.3f", True),
    ("p50", "copy → recorded p50 (50 copies)", "ms", "%.1f", True),
    ("p95", "copy → recorded p95 (50 copies)", "ms", "%.1f", True),
    ("burst", "copies recorded of 50, 50 ms apart", "", "%d", False),
    ("big", "10 MB copy → recorded (median of 3)", "ms", "%.0f", True),
    ("stall", "longest UI stall during the 10 MB copies", "ms", "%.0f", True),
    ("start_tray_empty", "start → tray icon, empty data", "ms", "%.0f", True),
    ("start_main_empty", "start → main window open, empty data", "ms", "%.0f", True),
    ("start_tray_full", "start → tray icon, full data", "ms", "%.0f", True),
    ("start_main_full", "start → main window open, full data", "ms", "%.0f", True),
    ("rss_idle", "resident memory idle (RSS)", "MiB", "%.1f", True),
    ("rss_100", "resident memory after 100 copies (RSS)", "MiB", "%.1f", True),
    ("pss_idle", "proportional memory idle (PSS)", "MiB", "%.1f", True),
    ("pss_100", "proportional memory after 100 copies (PSS)", "MiB", "%.1f", True),
]


def ratio(a, b, lower_better):
    """How many times better the better one is, and which."""
    if a != a or b != b:
        return "n/a"
    # Within a hundredth of each other (the same clock ticks, say) counts as equal.
    if a == b or abs(a - b) <= 0.01 * max(abs(a), abs(b)):
        return "equal"
    better, worse, who = (a, b, "Nurevo") if (a < b) == lower_better else (b, a, "CopyQ")
    if better == 0 and lower_better:
        return f"{who} better (other is 0)" if worse else "equal"
    if better == 0:
        return f"{who} better"
    x = worse / better if lower_better else better / worse
    return f"{x:.1f}× better: {who}" if x < 100 else f"{x:.0f}× better: {who}"


def main():
    idle_s = float(os.environ.get("BENCH_IDLE_S", "30"))
    started = time.monotonic()
    results = {"Nurevo": measure(NurevoProgram(), idle_s)}
    peer = ensure_copyq()
    if peer:
        results["CopyQ"] = measure(CopyQProgram(), idle_s)
        version = subprocess.run(["copyq", "--version"], capture_output=True, text=True).stdout.split("\n")[0]
    n, q = results["Nurevo"], results.get("CopyQ", {})
    print("| measure | Nurevo | CopyQ | ratio |")
    print("|---|---|---|---|")
    for key, label, unit, fmt, lower in ROWS:
        a, b = n[key], q.get(key, float("nan"))
        cell = lambda v: (fmt % v + (" " + unit if unit else "")) if v == v else "n/a"  # noqa: E731
        print(f"| {label.format(idle=int(idle_s))} | {cell(a)} | {cell(b)} | {ratio(a, b, lower)} |")
    print()
    print(f"10 MB copies seen: Nurevo {n['big_seen']} of 3" + (f", CopyQ {q['big_seen']} of 3." if q else "."))
    if peer:
        print(f"Of the 50 copies 50 ms apart, CopyQ's own `copyq count` grew by {q.get('burst_kept')} "
              "(the items it stored, whether its title showed them in time or not).")
        print(f"CopyQ held {q.get('loaded')} history items after each timed start with full data.")
        print(f"Peer: {version} (Debian package). Ratio = the worse figure over the better one "
              "(for the count row, the better over the worse).")
    print(f"""
Method (same for both, each alone on its own Xvfb with openbox and trayer, private HOME and data folder):
- recorded = the new text appears in the main window's title, read from PropertyNotify events by the helper
  that owns the clipboard (no polling). Nurevo shows the text when it has added it to its history; CopyQ's
  default clipboard handler saves the item first and then updates its title, so both titles mean "recorded".
  The main window is open (one press on the tray icon) during every copy.
- copy → recorded: 50 copies in turn, each waited for, 50 ms between. 50 ms apart: a new copy every 50 ms
  whether or not the last was seen; a copy counts when its text reached the title before the next one.
- 10 MB copy: a 10 MiB text served by INCR in 64 KiB chunks, 3 times, 1 s apart. UI stall: the helper sends the
  main window _NET_WM_PING every 10 ms (one outstanding at a time) throughout those copies; the longest wait for
  the answer is how long the event loop could not react to the user.
- start: from exec to the tray icon embedded in trayer, then a press on it, to the main window mapped;
  median of {STARTS}. Full data: Nurevo with 40 snippets × 10 KB (nurevo_BUTTON.txt) and 99 × 100 KB history
  (nurevo_KAKO.txt), CP932 with CR LF; CopyQ with the same 99 texts added through `copyq add -` and saved by
  `copyq exit` before the timed start (CopyQ has no snippet file; its history is its data).
- CPU and memory count the whole process tree: CopyQ runs a clipboard monitor process beside its server and
  starts a short-lived `copyq onClipboardChanged` process per copy (their CPU counts once reaped). RSS sums each
  process's resident pages, so libraries shared by CopyQ's processes count more than once; PSS shares them out.
- idle CPU is counted in clock ticks: one tick ({100 / CLK_TCK / idle_s:.3f} % over {int(idle_s)} s) is the resolution.
- Run time {time.monotonic() - started:.0f} s.""")


if __name__ == "__main__":
    main()
