"""Nurevo beside two clipboard managers users already know, CopyQ and Parcellite,
measured the same way in one run, with a bare Qt 6 tray program as the yardstick
for start-up.

Each program runs alone on a private X server (Xvfb + openbox + trayer) with a
private HOME and data folder. The rounds are interleaved: in each of
BENCH_ROUNDS rounds (3) every program is measured once, the order rotated by one
from round to round, and the table shows the median of the rounds. The machine's
own noise is measured before and after.

The peers come from Debian; they are installed here when missing (apt-get as
root or through sudo), never as dependencies of the project. BENCH_PEERS lists
the peers to measure ("copyq parcellite"; empty for Nurevo alone).
"""

import concurrent.futures
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from desktop import BUILD, CLIPOWNER, NUREVO, Desktop, wait_for  # noqa: E402

XWATCH = os.path.abspath(os.path.join(BUILD, "xwatch"))
BARETRAY = os.path.abspath(os.path.join(BUILD, "baretray"))
ROUNDS = int(os.environ.get("BENCH_ROUNDS", "3"))
IDLE_S = float(os.environ.get("BENCH_IDLE_S", "60"))
# The sizes of the stored histories, 99 texts each.
SMALL = int(os.environ.get("BENCH_SMALL_BYTES", str(10 * 1024)))
LARGE = int(os.environ.get("BENCH_LARGE_BYTES", str(1024 * 1024)))
ENTRIES = 99
BIG = 10 * 1024 * 1024
# Samples per round of every row that times something, and the fewest a printed
# row may rest on: a row with fewer fails the run.
SAMPLES = max(6, int(os.environ.get("BENCH_SAMPLES", "6")))
# The wait after each copy is seen, uniform over this range (ms) and seeded, so
# that no copy keeps step with a program's own timer.
GAP_MS = os.environ.get("BENCH_GAP_MS", "20-150")
SEED = int(os.environ.get("BENCH_SEED", "20261221"))
# How long after an event its memory is read.
SETTLE_S = 1.5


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


def schedstat(pid):
    """{(process, thread): (nanoseconds on a CPU, times scheduled in)} of every thread of the tree."""
    out = {}
    for p in tree(pid):
        try:
            tasks = os.listdir(f"/proc/{p}/task")
        except OSError:
            continue
        for t in tasks:
            try:
                a, _wait, n = open(f"/proc/{p}/task/{t}/schedstat").read().split()
            except (OSError, ValueError):
                continue
            out[(p, t)] = (int(a), int(n))
    return out


def schedstat_delta(before, after):
    """What the threads alive at the end did since `before` (a thread born since counts whole).
    A thread that ended meanwhile takes its counts with it: summing totals would then go
    below zero, so each thread is taken apart."""
    ns = runs = 0
    for key, (a, n) in after.items():
        a0, n0 = before.get(key, (0, 0))
        ns += a - a0
        runs += n - n0
    return ns, runs


def memory(pid):
    """Resident, anonymous resident and peak resident memory of the tree, in MiB."""
    out = {"rss": 0.0, "anon": 0.0, "hwm": 0.0}
    keys = {"VmRSS:": "rss", "RssAnon:": "anon", "VmHWM:": "hwm"}
    for p in tree(pid):
        try:
            for line in open(f"/proc/{p}/status"):
                k = keys.get(line.split(":", 1)[0] + ":")
                if k:
                    out[k] += int(line.split()[1]) / 1024
        except OSError:
            continue
    return out


def machine_noise(seconds=5):
    """How busy the machine is: share of all cores in use, the load, and how much
    the same small piece of work varies in time."""
    def jiffies():
        f = [int(v) for v in open("/proc/stat").readline().split()[1:]]
        return sum(f), f[3] + f[4]
    total0, idle0 = jiffies()
    times = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        t = time.perf_counter()
        sum(i * i for i in range(20000))
        times.append((time.perf_counter() - t) * 1000)
        time.sleep(0.05)
    total1, idle1 = jiffies()
    busy = 100 * (1 - (idle1 - idle0) / max(1, total1 - total0))
    times.sort()
    med = statistics.median(times)
    return {"busy": busy, "load": open("/proc/loadavg").read().split()[0], "work": med,
            "spread": times[int(len(times) * 0.9)] / med}


# Tools ------------------------------------------------------------------------

_tags = [0]


def new_tag():
    """A prefix of the copies' texts of its own, to count them in a history afterwards."""
    _tags[0] += 1
    return f"bench-{os.getpid()}-{_tags[0]}-"


def copies(d, where, count, size=0, fill="x", interval_ms=50, spacing_ms=0, timeout_ms=5000, gap=None, tag=None):
    """clipowner makes `count` real clipboard changes; ms to recorded for each, and the misses.
    With `gap`, the wait after each copy is seen is random over that range ("20-150"), seeded."""
    argv = [CLIPOWNER, "latency", *where, "--count", str(count), "--interval-ms", str(interval_ms),
            "--size", str(size), "--fill", fill, "--spacing-ms", str(spacing_ms), "--timeout-ms", str(timeout_ms)]
    if gap:
        argv += ["--gap-ms", gap, "--seed", str(SEED + _tags[0])]
    if tag:
        argv += ["--tag", tag]
    out = subprocess.run(argv, env=d.env, capture_output=True, text=True, timeout=3600).stdout.split()
    return [float(v) for v in out if v != "miss"], out.count("miss")


def kept(history, tag, count):
    """How many of the `count` copies tagged `tag` the history bytes hold."""
    found = set(re.findall(re.escape(tag.encode()) + rb"(\d+)-", history))
    return len([n for n in found if int(n) < count])


class Pinger:
    """_NET_WM_PING every 10 ms from a process of its own; stop() gives the longest wait."""

    def __init__(self, d, window):
        self.p = subprocess.Popen([XWATCH, "ping", "--window", str(window), "--every-ms", "10"], env=d.env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def stop(self):
        out = self.p.communicate("", timeout=30)[0].split()
        return float(out[1]) if out and out[0] == "stall" and int(out[3]) > 0 else float("nan")


def percentile(values, p):
    if not values:
        return float("nan")
    values = sorted(values)
    k = max(0, min(len(values) - 1, int(round(p / 100 * len(values) + 0.5)) - 1))
    return values[k]


def windows_of(d, classname):
    """(window, width) of every viewable window of that class (not timed: lookups only)."""
    found = []
    for w in d.x(["xdotool", "search", "--onlyvisible", "--classname", classname], check=False).split():
        geo = d.x(["xdotool", "getwindowgeometry", "--shell", w], check=False)
        vals = dict(line.split("=", 1) for line in geo.split() if "=" in line)
        if vals:
            found.append((int(w), int(vals["WIDTH"])))
    return found


# The programs -----------------------------------------------------------------

def copy_data(source, target):
    # Pipes and sockets a program leaves beside its data are not data.
    shutil.copytree(source, target, ignore=lambda folder, names: [
        n for n in names if not os.path.isfile(os.path.join(folder, n)) and not os.path.isdir(os.path.join(folder, n))])


class Run:
    """One start of a program under xwatch, which is its parent."""

    def __init__(self, program, data, click):
        self.program = program
        argv = [XWATCH, "start", "--class", program.classname, "--timeout-ms", "60000"]
        argv += ["--click"] if click else []
        self.watch = subprocess.Popen(argv + ["--", *program.argv()], cwd=data, env=program.env(data),
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                      start_new_session=True)
        program.d.procs.append(self.watch)
        self.data = data
        self.pid = int(self.watch.stdout.readline().split()[1])
        self.tray_ms = self.main_ms = float("nan")
        self.icon = self.main = None
        self.pressed_again = False
        while True:
            line = self.watch.stdout.readline().split()
            if not line or line[0] in ("timeout", "exited"):
                raise AssertionError(f"{program.name}: {line or 'xwatch ended'} before its windows")
            if line[0] == "tray":
                self.tray_ms = float(line[1])
                self.icon = (int(line[2]), int(line[3]), int(line[4]))
                if not click:
                    break
            elif line[0] == "pressed":
                self.pressed_again = True
            elif line[0] == "main":
                self.main_ms = float(line[1])
                self.main = int(line[2])
                break

    def open_main(self):
        """A press on the icon where the tray has put it by now, again if one is lost."""
        d = self.program.d
        for _ in range(3):
            geo = d.x(["xdotool", "getwindowgeometry", "--shell", str(self.icon[0])], check=False)
            vals = dict(line.split("=", 1) for line in geo.split() if "=" in line)
            x = int(vals["X"]) + int(vals["WIDTH"]) // 2
            y = int(vals["Y"]) + int(vals["HEIGHT"]) // 2
            subprocess.run([XWATCH, "click", str(x), str(y)], env=d.env, check=True)
            try:
                self.main = wait_for(self.program.main_window, timeout=5, what=f"{self.program.name}'s window")
                return
            except AssertionError:
                continue
        raise AssertionError(f"{self.program.name}'s window did not open")

    def stop(self, sig=signal.SIGTERM, timeout=60):
        for p in reversed(tree(self.pid)):
            try:
                os.kill(p, sig)
            except ProcessLookupError:
                pass
        try:
            self.watch.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            for p in tree(self.pid):
                try:
                    os.kill(p, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            self.watch.wait(timeout=10)


class Program:
    name = ""
    classname = ""
    peer = True
    has_main = True

    def __init__(self):
        self.d = None
        self.templates = {}

    def env(self, data):
        e = dict(self.d.env, HOME=data)
        for k, sub in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                       ("XDG_CACHE_HOME", ".cache")):
            e[k] = os.path.join(data, sub)
            os.makedirs(e[k], exist_ok=True)
        return e

    def fresh(self, kind):
        """A data folder of its own, copied from the template of that kind."""
        data = tempfile.mkdtemp(dir=self.d.tmp, prefix=f"{self.classname}-{kind}-")
        template = self.templates.get(kind)
        if template:
            shutil.rmtree(data)
            copy_data(template, data)
        self.configure(data, building=False)
        return data

    def configure(self, data, building):
        """Options that let the program keep 99 texts of 1 MB (and, `building`, a history)."""

    def where(self, run):
        """Where clipowner sees a copy recorded."""
        return ["--window", str(run.main)]

    def main_window(self):
        for w, width in windows_of(self.d, self.classname):
            if width > 100:
                return w
        return None

    def ping_window(self, run):
        return run.main

    def close_main(self, run):
        """Puts the program back in its resident state after a timed start."""

    def wake_argv(self):
        """The command that brings up a running copy's window (`nurevo --popup`,
        `copyq show`); None where there is none."""
        return None

    def open_view(self, run):
        """Opens the program's history view (Nurevo's history list, CopyQ's window,
        Parcellite's menu); close_view closes it again."""

    def close_view(self, run):
        pass

    def finish(self, run):
        """Ends the run and gives the bytes of the history it kept, where tags can be counted."""
        run.stop()
        return b""

    def save(self, run):
        run.stop()

    def count(self, data):
        return None

    def build(self, kind, size):
        """The history of `kind`: ENTRIES texts of `size` bytes, each a real copy the
        running program recorded, then saved by the program itself."""
        data = self.fresh("empty")
        self.configure(data, building=True)
        if "empty" not in self.templates:
            # The empty data, with the same options (Nurevo: a history of 99).
            keep = tempfile.mkdtemp(prefix=f"nurevo-bench-{self.classname}-empty-")
            shutil.rmtree(keep)
            copy_data(data, keep)
            self.templates["empty"] = keep
        run = Run(self, data, click=True)
        if not self.has_main:
            self.close_main(run)
        # A program may watch the clipboard only a moment after its icon is up.
        time.sleep(2)
        got, missed = copies(self.d, self.where(run), ENTRIES, size=size, fill="mixed", interval_ms=100,
                             timeout_ms=120000)
        self.save(run)
        n = self.count(data)
        if missed or (n is not None and n != ENTRIES):
            raise AssertionError(f"{self.name}: {missed} copies missed, {n} of {ENTRIES} stored")
        # Kept beside, not inside, the desktop's folder, which goes with the desktop.
        keep = tempfile.mkdtemp(prefix=f"nurevo-bench-{self.classname}-{kind}-")
        shutil.rmtree(keep)
        copy_data(data, keep)
        self.templates[kind] = keep
        return sum(got) / 1000


class NurevoProgram(Program):
    name = "Nurevo"
    classname = "nurevo"
    peer = False

    def argv(self):
        return [NUREVO]

    def configure(self, data, building):
        path = os.path.join(data, "nurevo_SET.ini")
        if not building:
            return
        # The program's own settings file, with the history limit at its maximum, 99.
        run = Run(self, data, click=False)
        run.stop()
        text = open(path, "rb").read().decode("cp932")
        text = re.sub('(クリップボード履歴の保存回数"\r\n)"[0-9]*"', r'\g<1>"99"', text)
        open(path, "wb").write(text.encode("cp932"))

    def main_window(self):
        ws = self.d.windows("  …  Nurevo$") or self.d.windows("^Nurevo  Ver ")
        return ws[0] if ws else None

    def count(self, data):
        try:
            return open(os.path.join(data, "nurevo_KAKO.txt"), "rb").read().count(b"\r\n*+#$%!+-=ago_Divide\r\n")
        except OSError:
            return 0

    def close_main(self, run):
        # Its end button (終了) hides the window; the close box does the same.
        w = self.main_window() or run.main
        if not w:
            return
        for _ in range(3):
            # Again where a press came before the window took presses.
            (x, y, _w, _h), _ = self.d.geometry(w)
            subprocess.run([XWATCH, "click", str(x + 268 + 38), str(y + 8)], env=self.d.env, check=True)
            try:
                wait_for(lambda: not self.main_window(), timeout=3, what="Nurevo's window hidden")
                return
            except AssertionError:
                continue
        wait_for(lambda: not self.main_window(), timeout=3, what="Nurevo's window hidden")

    def wake_argv(self):
        return [NUREVO, "--popup"]

    def history_window(self):
        ws = self.d.windows("^履歴一覧$")
        return ws[0] if ws else None

    def _toggle_history(self, run):
        # The tray menu's 「過去の履歴を表示(&R)」.
        geo = self.d.x(["xdotool", "getwindowgeometry", "--shell", str(run.icon[0])], check=False)
        vals = dict(line.split("=", 1) for line in geo.split() if "=" in line)
        self.d.click(int(vals["X"]) + int(vals["WIDTH"]) // 2, int(vals["Y"]) + int(vals["HEIGHT"]) // 2, 3)
        time.sleep(0.5)
        self.d.key("r")

    def open_view(self, run):
        self._toggle_history(run)
        wait_for(self.history_window, timeout=5, what="Nurevo's history list")

    def close_view(self, run):
        self._toggle_history(run)
        wait_for(lambda: not self.history_window(), timeout=5, what="Nurevo's history list closed")

    def finish(self, run):
        # It writes its history file as it ends.
        run.stop()
        try:
            return open(os.path.join(run.data, "nurevo_KAKO.txt"), "rb").read()
        except OSError:
            return b""


class BareTray(Program):
    name = "bare Qt tray"
    classname = "baretray"
    peer = False

    def argv(self):
        return [BARETRAY]


class CopyQProgram(Program):
    name = "CopyQ"
    classname = "copyq"
    package = "copyq"

    def argv(self):
        return ["copyq"]

    def cli(self, data, *args):
        return subprocess.run(["copyq", *args], env=self.env(data), capture_output=True, text=True,
                              timeout=120).stdout

    def save(self, run):
        self.counted = int(self.cli(run.data, "count").strip() or -1)
        self.cli(run.data, "exit")
        run.watch.wait(timeout=120)

    def count(self, data):
        return getattr(self, "counted", None)

    def wake_argv(self):
        return ["copyq", "show"]

    def close_main(self, run):
        self.cli(run.data, "hide")
        time.sleep(0.3)

    def open_view(self, run):
        self.cli(run.data, "show")
        wait_for(self.main_window, timeout=5, what="CopyQ's window")

    def close_view(self, run):
        self.close_main(run)

    def finish(self, run):
        # The start of every text it holds, from its own command line, while it runs.
        out = self.cli(run.data, "eval", "var a = []; for (var i = 0; i < count(); i += 1) "
                       "a.push(str(read(i)).substring(0, 64)); print(a.join(' '))")
        run.stop()
        return out.encode()

    def version(self):
        return subprocess.run(["copyq", "--version"], capture_output=True, text=True).stdout.split("\n")[0]


class ParcelliteProgram(Program):
    name = "Parcellite"
    classname = "parcellite"
    has_main = False
    package = "parcellite"

    def argv(self):
        return ["parcellite"]

    def configure(self, data, building):
        folder = os.path.join(data, ".config", "parcellite")
        os.makedirs(folder, exist_ok=True)
        # Its defaults keep 25 texts of limited size.
        with open(os.path.join(folder, "parcelliterc"), "w") as f:
            f.write("[rc]\nhistory_limit=100\nitem_size=0\ndata_size=0\nsave_history=true\n")

    def history(self, data):
        return os.path.join(data, ".local", "share", "parcellite", "history")

    def where(self, run):
        # It shows no title; it writes its history file after each change.
        return ["--file", self.history(run.data)]

    def main_window(self):
        return None

    def ping_window(self, run):
        return run.icon[0]

    def close_main(self, run):
        # Its "window" is the history menu; a press beside it closes it.
        subprocess.run([XWATCH, "click", "600", "600"], env=self.d.env, check=True)
        time.sleep(0.3)

    def count(self, data):
        try:
            return len(set(re.findall(rb"bench-\d+-\d+-", open(self.history(data), "rb").read())))
        except OSError:
            return 0

    def open_view(self, run):
        # Its history view is the menu a press on its icon opens.
        geo = self.d.x(["xdotool", "getwindowgeometry", "--shell", str(run.icon[0])], check=False)
        vals = dict(line.split("=", 1) for line in geo.split() if "=" in line)
        subprocess.run([XWATCH, "click", str(int(vals["X"]) + int(vals["WIDTH"]) // 2),
                        str(int(vals["Y"]) + int(vals["HEIGHT"]) // 2)], env=self.d.env, check=True)
        time.sleep(1)

    def close_view(self, run):
        self.close_main(run)

    def finish(self, run):
        run.stop()
        try:
            return open(self.history(run.data), "rb").read()
        except OSError:
            return b""

    def version(self):
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "parcellite"], capture_output=True, text=True)
        return "Parcellite " + out.stdout


def ensure(package):
    if shutil.which(package):
        return True
    sudo = [] if os.geteuid() == 0 else (["sudo", "-n"] if shutil.which("sudo") else None)
    if sudo is None:
        print(f"{package} is missing and neither root nor sudo is available: peer skipped", file=sys.stderr)
        return False
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    print(f"installing {package} from Debian for the comparison ...", file=sys.stderr)
    argv = sudo + ["apt-get", "-o", "DPkg::Lock::Timeout=600", "install", "-y", "--no-install-recommends", package]
    r = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        subprocess.run(sudo + ["apt-get", "update"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        r = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return r.returncode == 0 and shutil.which(package) is not None


# The measures ----------------------------------------------------------------

def memory_points(program, run, r, when):
    """Memory with no window open, then with the program's history view open."""
    time.sleep(SETTLE_S)
    for k, v in memory(run.pid).items():
        r[f"{k}_{when}"] = v
    program.open_view(run)
    time.sleep(SETTLE_S)
    for k, v in memory(run.pid).items():
        r[f"{k}_{when}_view"] = v
    program.close_view(run)


def median_of(values):
    return statistics.median(values) if values else float("nan")


def measure(program):
    """One round of one program, on a desktop of its own. r[key] is the round's
    figure, r["n_" + key] the number of samples it rests on."""
    r = {}
    d = program.d = Desktop()
    try:
        kinds = ("empty", "small", "large") if program.templates else ("empty",)
        for kind in kinds:
            tray, main = [], []
            for i in range(SAMPLES):
                run = Run(program, program.fresh(kind), click=True)
                tray.append(run.tray_ms)
                main.append(run.main_ms)
                r["pressed_again"] = r.get("pressed_again", 0) + run.pressed_again
                if kind == "large" and i == SAMPLES - 1:
                    break
                run.stop()
            for key, values in ((f"tray_{kind}", tray), (f"main_{kind}", main)):
                values = [v for v in values if v == v]
                r[key], r["n_" + key] = median_of(values), len(values)
        if not program.templates:
            # The yardstick keeps no history: its idle memory only.
            run = Run(program, program.fresh("empty"), click=False)
            memory_points(program, run, r, "idle")
            run.stop()
            return r

        # The last start with 99 x 1 MB goes on.
        program.close_main(run)
        memory_points(program, run, r, "full")
        if program.has_main:
            run.open_main()
        pinger = Pinger(d, program.ping_window(run))
        time.sleep(0.3)
        got, _ = copies(d, program.where(run), SAMPLES, size=1024, fill="mixed", timeout_ms=30000, gap=GAP_MS)
        time.sleep(1)
        r["stall_full"] = pinger.stop()
        r["copy_full"], r["n_copy_full"] = median_of(got), len(got)
        program.close_main(run)
        memory_points(program, run, r, "full_copy")
        run.stop()

        run = Run(program, program.fresh("empty"), click=False)
        memory_points(program, run, r, "idle")
        wake = program.wake_argv()
        if wake:
            # The whole command, from its start to its end, with the window it asks for shown.
            took = []
            for _ in range(SAMPLES):
                t0 = time.perf_counter()
                proc = subprocess.Popen(wake, cwd=run.data, env=program.env(run.data),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                # A blocking wait, stopped by a timer: a wait with a timeout polls at
                # doubling gaps (31.5 ms, 63.5 ms, …) and rounds every sample up to one.
                guard = threading.Timer(30, proc.kill)
                guard.start()
                proc.wait()
                took.append((time.perf_counter() - t0) * 1000)
                guard.cancel()
                wait_for(program.main_window, timeout=5, what=f"{program.name}'s window")
                program.close_main(run)
            r["wake"], r["n_wake"] = median_of(took), len(took)
        if program.has_main:
            run.open_main()
        lat, _ = copies(d, program.where(run), 50, gap=GAP_MS)
        r["p50"], r["p95"] = percentile(lat, 50), percentile(lat, 95)
        r["n_p50"] = r["n_p95"] = len(lat)
        burst_tag = new_tag()
        _, missed = copies(d, program.where(run), 50, spacing_ms=50, tag=burst_tag)
        r["burst"] = 50 - missed
        program.close_main(run)
        memory_points(program, run, r, "100")
        if program.has_main:
            run.open_main()
        pinger = Pinger(d, program.ping_window(run))
        big, _ = copies(d, program.where(run), SAMPLES, size=BIG, timeout_ms=20000, gap="700-1200")
        r["stall_big"] = pinger.stop()
        r["big"], r["n_big"] = median_of(big), len(big)
        r["big_seen"] = len(big)
        program.close_main(run)
        memory_points(program, run, r, "10mb")
        # What the program's own history holds of the 50 copies 50 ms apart, at the end.
        r["burst_kept"] = kept(program.finish(run), burst_tag, 50)
    finally:
        d.close()
    return r


def idle_all(programs):
    """Idle CPU and wake-ups of every program at once, with empty data and with
    99 x 1 MB, each start on its own desktop, never a window opened: idle
    programs do not disturb one another."""
    runs = []
    out = {}
    try:
        for p in programs:
            for kind in ("empty", "large"):
                if kind != "empty" and kind not in p.templates:
                    continue
                d = p.d = Desktop()
                runs.append((p, kind, d, None))
                runs[-1] = (p, kind, d, Run(p, p.fresh(kind), click=False))
        time.sleep(2)
        before = {(p.name, kind): (schedstat(run.pid), time.monotonic()) for p, kind, _d, run in runs}
        time.sleep(IDLE_S)
        for p, kind, _d, run in runs:
            stats0, t0 = before[(p.name, kind)]
            ns, n = schedstat_delta(stats0, schedstat(run.pid))
            span = time.monotonic() - t0
            out.setdefault(p.name, {}).update({f"idle_{kind}": ns / span,
                                               f"wakeups_{kind}": n / span})
    finally:
        for p, _kind, d, run in runs:
            if run:
                run.stop()
            d.close()
    return out


# key, label, unit, format, lower is better, whether it rests on samples (SAMPLES at least)
ROWS = [
    ("idle_empty", "idle CPU over {idle} s, empty data", "ns/s", "%.0f", True, False),
    ("wakeups_empty", "idle wake-ups over {idle} s, empty data", "/s", "%.3f", True, False),
    ("idle_large", "idle CPU over {idle} s, 99 × 1 MB", "ns/s", "%.0f", True, False),
    ("wakeups_large", "idle wake-ups over {idle} s, 99 × 1 MB", "/s", "%.3f", True, False),
    ("p50", "copy → recorded p50 (50 copies, {gap} ms random gaps)", "ms", "%.1f", True, True),
    ("p95", "copy → recorded p95 (50 copies, {gap} ms random gaps)", "ms", "%.1f", True, True),
    ("burst", "copies seen of 50, 50 ms apart", "", "%d", False, False),
    ("burst_kept", "copies kept in its own history of those 50", "", "%d", False, False),
    ("big", "10 MB copy → recorded (median of {n})", "ms", "%.0f", True, True),
    ("stall_big", "longest UI stall during the 10 MB copies", "ms", "%.0f", True, False),
    ("tray_empty", "start → tray icon, empty data (median of {n})", "ms", "%.0f", True, True),
    ("main_empty", "start → main window, empty data (median of {n})", "ms", "%.0f", True, True),
    ("tray_small", "start → tray icon, 99 × 10 KB (median of {n})", "ms", "%.0f", True, True),
    ("main_small", "start → main window, 99 × 10 KB (median of {n})", "ms", "%.0f", True, True),
    ("tray_large", "start → tray icon, 99 × 1 MB (median of {n})", "ms", "%.0f", True, True),
    ("main_large", "start → main window, 99 × 1 MB (median of {n})", "ms", "%.0f", True, True),
    ("copy_full", "1 KB copy → recorded, 99 × 1 MB (median of {n})", "ms", "%.0f", True, True),
    ("stall_full", "longest UI stall during those 1 KB copies, 99 × 1 MB", "ms", "%.0f", True, False),
    ("wake", "`nurevo --popup` / `copyq show` to a running copy (median of {n})", "ms", "%.1f", True, True),
]
for when, label in (("idle", "idle"), ("100", "after 100 copies"), ("10mb", "after the 10 MB copies"),
                    ("full", "99 × 1 MB, after start"), ("full_copy", "99 × 1 MB, after more copies")):
    ROWS += [(f"rss_{when}", f"memory {label}, no window: RSS", "MiB", "%.1f", True, False),
             (f"anon_{when}", f"memory {label}, no window: RssAnon", "MiB", "%.1f", True, False),
             (f"hwm_{when}", f"memory {label}: peak (VmHWM)", "MiB", "%.1f", True, False)]
for when, label in (("idle", "idle"), ("100", "after 100 copies"), ("10mb", "after the 10 MB copies"),
                    ("full", "99 × 1 MB, after start"), ("full_copy", "99 × 1 MB, after more copies")):
    ROWS += [(f"rss_{when}_view", f"memory {label}, history view open: RSS", "MiB", "%.1f", True, False),
             (f"anon_{when}_view", f"memory {label}, history view open: RssAnon", "MiB", "%.1f", True, False)]


def cell(v, fmt, unit):
    return (fmt % v + (" " + unit if unit else "")) if v == v else "–"


def best(values, lower):
    """Who is best among the measured clipboard managers, and by how much over the next."""
    known = sorted(((v, name) for name, v in values if v == v), reverse=not lower)
    if len(known) < 2:
        return "–"
    (a, who), (b, _) = known[0], known[1]
    if a == b or abs(a - b) <= 0.02 * max(abs(a), abs(b)):
        return "equal"
    if a == 0 or b == 0:
        return who
    x = b / a if lower else a / b
    return f"{who}, {x:.1f}×" if x < 100 else f"{who}, {x:.0f}×"


def main():
    started = time.monotonic()
    # The commit measured, as the run starts.
    here = os.path.dirname(os.path.abspath(__file__))
    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True,
                            cwd=here).stdout.strip()
    dirty = subprocess.run(["git", "status", "--porcelain", "--untracked-files=no"], capture_output=True, text=True,
                           cwd=here).stdout.strip()
    wanted = os.environ.get("BENCH_PEERS", "copyq parcellite").split()
    if os.environ.get("BENCH_PEER") == "0":
        wanted = []
    programs = [NurevoProgram()]
    for cls in (CopyQProgram, ParcelliteProgram):
        if cls.package in wanted and ensure(cls.package):
            programs.append(cls())
    bare = BareTray() if os.path.exists(BARETRAY) else None
    noise_before = machine_noise()

    # Each history from real copies, once per run; the programs side by side,
    # each on its own desktop (nothing is timed here but the copying itself).
    built = {}

    def build_all(p):
        p.d = Desktop()
        try:
            for kind, size in (("small", SMALL), ("large", LARGE)):
                built[(p.name, kind)] = p.build(kind, size)
        finally:
            p.d.close()
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(programs)) as pool:
        for done in [pool.submit(build_all, p) for p in programs]:
            done.result()

    everyone = programs + ([bare] if bare else [])
    rounds = {p.name: [] for p in everyone}
    disk = {}
    try:
        for k in range(ROUNDS):
            order = everyone[k % len(everyone):] + everyone[:k % len(everyone)]
            for p in order:
                rounds[p.name].append(measure(p))
            # Idle: every program at once, with empty data and with 99 x 1 MB.
            for name, values in idle_all(everyone).items():
                rounds[name][-1].update(values)
        # What a copy costs the disk, and copies under load, on the same histories;
        # the programs side by side, each on its own desktop (a few cores each at most).
        import journal_bench
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(programs)) as pool:
            jobs = {p.name: pool.submit(journal_bench.measure, p) for p in programs}
            disk = {name: job.result() for name, job in jobs.items()}
    finally:
        for p in programs:
            for folder in p.templates.values():
                shutil.rmtree(folder, ignore_errors=True)
    noise_after = machine_noise()

    def median(name, key):
        vals = [r[key] for r in rounds.get(name, []) if key in r and r[key] == r[key]]
        return statistics.median(vals) if vals else float("nan")

    def fewest(name, key):
        """The fewest samples a round of that figure rests on."""
        return min((r.get("n_" + key, 0) for r in rounds.get(name, [])), default=0)

    names = [p.name for p in programs]
    head = names + ([bare.name] if bare else [])
    print("| measure | " + " | ".join(head) + " | best |")
    print("|---|" + "---|" * (len(head) + 1))
    behind, short = [], []
    for key, label, unit, fmt, lower, sampled in ROWS:
        label = label.format(idle=int(IDLE_S), gap=GAP_MS, n=SAMPLES)
        vals = [(n, median(n, key)) for n in names]
        cells = [cell(v, fmt, unit) for _n, v in vals]
        if bare:
            cells.append(cell(median(bare.name, key), fmt, unit))
        for n in head:
            shown = median(n, key) == median(n, key)
            # A figure must rest on enough samples, and Nurevo must show every one.
            if sampled and (shown or n == "Nurevo") and fewest(n, key) < SAMPLES:
                short.append(f"{label}: {n} {fewest(n, key)} samples")
        verdict = best(vals, lower)
        print(f"| {label} | " + " | ".join(cells) + f" | {verdict} |")
        if verdict not in ("–", "equal") and not verdict.startswith("Nurevo"):
            behind.append(label)
    print()
    if disk:
        print("| measure | " + " | ".join(names) + " |")
        print("|---|" + "---|" * len(names))
        for key, label, fmt in journal_bench.ROWS:
            print(f"| {label} | " + " | ".join(fmt % disk[n][key] if key in disk[n] else "–" for n in names) + " |")
        print()
    if behind:
        print("Nurevo is behind on: " + "; ".join(behind) + ".")
    for p in programs:
        seen = [r.get("big_seen", 0) for r in rounds[p.name]]
        again = sum(r.get("pressed_again", 0) for r in rounds[p.name])
        print(f"{p.name}: 10 MB copies seen {seen} of {SAMPLES} per round; tray icon pressed a second time in "
              f"{again} starts.")
    for p in programs:
        if p.peer:
            print(f"Peer: {p.version()} (Debian package).")
    print(f"Histories built from real copies, the programs side by side (seconds of copying): " + ", ".join(
        f"{n} {kind} {s:.0f}" for (n, kind), s in built.items()) + ".")
    print(f"Commit {commit}{' with uncommitted changes' if dirty else ''}; BENCH_ROUNDS={ROUNDS} "
          f"BENCH_IDLE_S={IDLE_S:g} BENCH_SAMPLES={SAMPLES} BENCH_GAP_MS={GAP_MS} BENCH_SEED={SEED}.")
    for label, n in (("before", noise_before), ("after", noise_after)):
        print(f"Machine {label}: {n['busy']:.0f} % of {os.cpu_count()} cores busy, load {n['load']}, a fixed "
              f"piece of work {n['work']:.1f} ms median, p90 {n['spread']:.2f}× the median.")
    print(f"""
Method (the same for every program, each alone on its own Xvfb with openbox and trayer, private HOME
and data folder; {ROUNDS} round(s), order rotated each round, medians shown):
- start: one process (tests/tools/xwatch) starts the program as its child and learns from the X server's
  events when the tray icon is embedded and viewable, presses it once through XTest, and when the first
  large window of the program is viewable (Parcellite's is its history menu). {SAMPLES} starts of each kind
  per round. No polling, no helper processes.
- histories: {ENTRIES} texts of {SMALL // 1024} KB and of {LARGE // 1024} KB, each a real clipboard change the
  running program recorded (clipowner serves them; mixed Japanese and ASCII lines ending in CR LF, every other
  text ASCII log lines), then saved by the program's own exit; Nurevo's history limit set to 99 in its
  settings file (empty data too), Parcellite's to 100 with no size limits. Every start copies that data afresh.
- recorded: the new text's tag shows in the main window's title (Nurevo, CopyQ), or in the history file
  Parcellite writes after each change (it has no window title). copy → recorded: 50 copies, each waited for,
  then a wait drawn uniformly from {GAP_MS} ms (seeded, BENCH_SEED) before the next, so that no copy keeps
  step with a program's poll. 50 ms apart: a new copy every 50 ms whether or not the last was seen; "seen"
  counts those whose tag showed before the next, "kept" those the program's own history holds at the end
  (Nurevo's history file, CopyQ's items through its command line, Parcellite's history file).
- 10 MB copy: a 10 MiB text served by INCR in 64 KiB chunks, {SAMPLES} times, 0.7–1.2 s random gaps.
- UI stall: a pinger process of its own sends _NET_WM_PING every 10 ms (one outstanding at a time) to the
  main window (Parcellite: its tray icon) throughout; the longest wait for the answer is how long the
  program could not react to the user.
- idle CPU and wake-ups: /proc/PID/task/*/schedstat (nanoseconds on a CPU, times scheduled in) of every
  thread of the process tree over {int(IDLE_S)} s, no window ever opened; all programs idle at the same time,
  each on its own desktop, once with empty data and once with 99 × 1 MB; taken thread by thread, so a
  thread that ends in the window (a thread pool's idle thread expiring) takes only its own counts along.
- memory: VmRSS, RssAnon and VmHWM from /proc/PID/status, summed over the process tree (CopyQ runs a
  clipboard monitor process beside its server), {SETTLE_S:g} s after the event it follows with every window
  of the program closed; then again {SETTLE_S:g} s after its history view opened (Nurevo's history list, CopyQ's main
  window, Parcellite's history menu).
- disk: /proc/PID/io of the process tree over 20 copies of 1 KB (bench/journal_bench.py), on the same
  histories, the three programs side by side, each on its own desktop.
- Run time {time.monotonic() - started:.0f} s.""")
    if short:
        print("Too few samples: " + "; ".join(short) + ".", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
