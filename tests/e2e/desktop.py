"""A private X desktop for end-to-end runs of the real binary.

Each test case gets its own Xvfb display with a window manager (openbox) and a
tray host (trayer), a session bus of its own, a fresh data folder, and the real
clipboard through xclip and the clipowner helper. Nothing here looks inside the
program: what a test checks is what a user sees (window titles, the tray, what
pastes) or the files.

Everything a desktop starts carries its mark in the environment, and closing
the desktop ends every process with that mark, also those started on its behalf
(the accessibility bus and registry that D-Bus activates), so a run leaves
nothing behind.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

BUILD = os.environ.get("NUREVO_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
# The program's desktop id, as the build was configured.
APPID = os.environ.get("NUREVO_APPID", "io.github.nurevo.Nurevo")
NUREVO = os.path.abspath(os.path.join(BUILD, "nurevo"))
CLIPOWNER = os.path.abspath(os.path.join(BUILD, "clipowner"))
SCREEN = (1280, 1024)
MARK = "NUREVO_E2E_DESKTOP"
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def at_time(start):
    """The environment that starts the program's clock at `start` (local time, "2026-12-20 07:00:50");
    the clock then runs on in real time. Timers keep the real monotonic clock."""
    if not os.path.exists(FAKETIME_LIB):
        raise unittest.SkipTest("faketime is not installed")
    return {"LD_PRELOAD": FAKETIME_LIB, "FAKETIME": "@" + start, "FAKETIME_DONT_FAKE_MONOTONIC": "1"}


def wait_for(predicate, timeout=10.0, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        last = predicate()
        if last:
            return last
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what} (last value: {last!r})")


class Desktop:
    def __init__(self, tray=True, wm=True, a11y=False):
        self.procs = []
        self.files = []
        self.bus_pid = None
        self.tmp = tempfile.mkdtemp(prefix="nurevo-e2e-")
        self.env = dict(os.environ)
        for k in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"):
            self.env.pop(k, None)
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env.update({"QT_QPA_PLATFORM": "xcb", "XDG_RUNTIME_DIR": runtime, "TZ": "Asia/Tokyo",
                         "LANG": "ja_JP.UTF-8", "LC_ALL": "C.UTF-8", "HOME": self.tmp, MARK: self.tmp})
        try:
            self._start_x()
            # Without a bus of its own, a program on this display would autolaunch one that outlives it.
            self._start_bus()
            if a11y:
                self._start_a11y()
            if wm:
                self._spawn(["openbox", "--sm-disable"])
            if tray:
                self._spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                             "--width", "200", "--height", "24", "--SetDockType", "true"])
                wait_for(lambda: self.x(["xdotool", "search", "--classname", "panel"], check=False).strip(),
                         what="the tray host")
        except BaseException:
            self.close()
            raise

    def _start_x(self):
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                                 "-nolisten", "tcp", "-noreset"], pass_fds=(w,), env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        with os.fdopen(r, "rb") as f:
            while not number.endswith(b"\n"):
                chunk = f.read(1)
                if not chunk:
                    break
                number += chunk
        self.procs.append(xvfb)
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display

    def _start_bus(self):
        out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             env=self.env, capture_output=True, text=True, timeout=20, check=True).stdout.split()
        self.bus_pid = int(out[1])
        self.env["DBUS_SESSION_BUS_ADDRESS"] = out[0]

    def _start_a11y(self):
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["QT_ACCESSIBILITY"] = "1"
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        time.sleep(0.5)

    def a11y_dump(self):
        """Every Nurevo window as a screen reader reads it."""
        import json
        out = self.x(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "a11y.py"), "dump"], check=False)
        try:
            return json.loads(out or "[]")
        except ValueError:
            return []

    def a11y_press(self, role, name):
        r = subprocess.run(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "a11y.py"), "press",
                            role, name], env=self.env, capture_output=True, timeout=30)
        return r.returncode == 0

    def a11y_menu(self):
        """The entries of the open pop-up menu, as a screen reader reads them."""
        import json
        out = self.x(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "a11y.py"), "menu"], check=False)
        try:
            return json.loads(out or "[]")
        except ValueError:
            return []

    def _spawn(self, argv, **kw):
        p = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def x(self, argv, check=True, input=None):
        r = subprocess.run(argv, env=self.env, capture_output=True, input=input, timeout=30)
        if check and r.returncode != 0:
            raise AssertionError(f"{argv} failed: {r.stderr.decode(errors='replace')}")
        return r.stdout.decode("utf-8", errors="replace")

    # The clipboard, as another program sees it.
    def copy(self, text):
        """Another program copies `text` and stays its owner."""
        p = self._spawn(["xclip", "-selection", "clipboard", "-i", "-quiet"], stdin=subprocess.PIPE)
        p.stdin.write(text.encode("utf-8"))
        p.stdin.close()
        wait_for(lambda: self.paste() == text, what="xclip to own the clipboard")
        return p

    def offer(self, *args):
        """The clipowner helper offers what `args` say (--text, --secret, --png)."""
        p = subprocess.Popen([CLIPOWNER, "serve", *args], env=self.env, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, start_new_session=True)
        self.procs.append(p)
        assert p.stdout.readline().strip() == b"ready"
        return p

    def paste(self, target=None):
        argv = ["xclip", "-selection", "clipboard", "-o"]
        if target:
            argv += ["-t", target]
        try:
            r = subprocess.run(argv, env=self.env, capture_output=True, timeout=5)
        except subprocess.TimeoutExpired:  # an owner that never answers; the caller polls again
            return None
        return r.stdout.decode("utf-8", errors="replace") if r.returncode == 0 else None

    def targets(self):
        out = self.paste("TARGETS")
        return out.split() if out else []

    # Windows.
    def windows(self, name, visible=True):
        argv = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + ["--name", name]
        return [int(w) for w in self.x(argv, check=False).split()]

    def title(self, wid):
        return self.x(["xdotool", "getwindowname", str(wid)], check=False).rstrip("\n")

    def click(self, x, y, button=1, modifier=None):
        if modifier:
            self.x(["xdotool", "mousemove", str(x), str(y), "keydown", modifier, "click", str(button),
                    "keyup", modifier])
        else:
            self.x(["xdotool", "mousemove", str(x), str(y), "click", str(button)])

    def move(self, x, y):
        self.x(["xdotool", "mousemove", str(x), str(y)])

    def type(self, text):
        self.x(["xdotool", "type", "--delay", "30", text])

    def geometry(self, wid):
        """The client area's rectangle on the screen, and the window manager's frame around it
        (left, right, top, bottom)."""
        out = self.x(["xwininfo", "-id", str(wid)], check=False)
        vals = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        client = tuple(int(vals.get(k, "0").strip()) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                                               "Width", "Height"))
        out = self.x(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"], check=False)
        try:
            extents = tuple(int(v) for v in out.split("=", 1)[1].split(","))
        except (IndexError, ValueError):
            extents = (0, 0, 0, 0)
        return client, extents

    def frame_place(self, wid):
        """Where the window's frame stands: its top-left corner on the screen."""
        (x, y, _, _), (left, _, top, _) = self.geometry(wid)
        return x - left, y - top

    def on_top(self, wid):
        """Whether the window manager keeps the window above the others."""
        return "_NET_WM_STATE_ABOVE" in self.x(["xprop", "-id", str(wid), "_NET_WM_STATE"], check=False)

    def key(self, *keys):
        self.x(["xdotool", "key", *keys])

    def screenshot(self, path, crop=None):
        argv = ["import", "-window", "root"]
        if crop:
            argv += ["-crop", crop]
        self.x(argv + [path])

    def close(self):
        for f in self.files:
            f.close()
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGKILL) if p.pid != os.getpgid(0) else p.kill()
                except (ProcessLookupError, PermissionError):
                    p.kill()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    pass
        if self.bus_pid:
            try:
                os.kill(self.bus_pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self._end_marked()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def marked(self):
        """The processes that carry this desktop's mark: what it started, and what was started for it."""
        mark = f"{MARK}={self.tmp}".encode()
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if mark in f.read().split(b"\0"):
                        found.append(int(entry))
            except OSError:  # gone meanwhile, or not ours to read
                pass
        return found

    def _end_marked(self):
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            left = self.marked()
            # A zombie keeps its entry until its parent reaps it; it runs no more.
            left = [pid for pid in left if not _is_zombie(pid)]
            if not left:
                return
            for pid in left:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            time.sleep(0.05)


def _is_zombie(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return f.read().rsplit(b")", 1)[1].split()[0] == b"Z"
    except (OSError, IndexError):
        return True


class Nurevo:
    """The real binary, started in its own data folder."""

    def __init__(self, desktop, folder=None, env=None, wrap=None):
        """`wrap`: what runs the binary (an argv to put before it), e.g. a namespace of its own."""
        self.d = desktop
        self.folder = folder or tempfile.mkdtemp(dir=desktop.tmp, prefix="data-")
        self.log = open(os.path.join(desktop.tmp, "nurevo.log"), "ab")
        desktop.files.append(self.log)
        e = dict(desktop.env)
        e.update(env or {})
        self.proc = subprocess.Popen([*(wrap or []), NUREVO], cwd=self.folder, env=e, stdout=self.log, stderr=self.log,
                                     start_new_session=True)
        desktop.procs.append(self.proc)

    def tray_icon(self, timeout=20):
        """The icon's centre on the screen, once the tray shows it."""
        def find():
            # Mapped windows only: GTK's platform theme keeps a small unmapped window of its own.
            out = self.d.x(["xdotool", "search", "--onlyvisible", "--classname", "nurevo"], check=False).split()
            for w in out:
                geo = self.d.x(["xdotool", "getwindowgeometry", "--shell", w], check=False)
                vals = dict(line.split("=", 1) for line in geo.split() if "=" in line)
                # In the panel at the top; the icon grows with QT_SCALE_FACTOR, up to 72 px at 3.
                if vals and 4 < int(vals.get("WIDTH", 0)) <= 72 and int(vals.get("Y", 99)) < 24:
                    return int(vals["X"]) + int(vals["WIDTH"]) // 2, int(vals["Y"]) + int(vals["HEIGHT"]) // 2
            return None
        return wait_for(find, timeout=timeout, what="the tray icon")

    def open_main(self):
        """A left press on the tray icon; returns the main window."""
        x, y = self.tray_icon()
        # A loaded machine can show the icon before it takes presses: press
        # again when the first one brought nothing (a left press only shows).
        self.d.click(x, y, 1)
        try:
            return wait_for(lambda: self.main_window(), timeout=5, what="the main window")
        except AssertionError:
            self.d.click(x, y, 1)
        return wait_for(lambda: self.main_window(), timeout=20, what="the main window")

    def hotkey(self):
        """Ctrl+Alt+V until the main window shows; returns it."""
        # Under load the program may still be grabbing the key when it is first pressed.
        for _ in range(20):
            self.d.key("ctrl+alt+v")
            try:
                return wait_for(self.main_window, timeout=1, what="the main window")
            except AssertionError:
                continue
        return wait_for(self.main_window, what="the main window")

    def tray_menu(self):
        """A right press on the tray icon; returns the entries of the menu that opens."""
        x, y = self.tray_icon()
        # Under a loaded machine the first press can come before the icon takes
        # presses, and a reading can miss the highlight: press again then.
        for _ in range(2):
            self.d.click(x, y, 3)
            entries = self.d.a11y_menu()
            if entries:
                return entries
            self.d.key("Escape")
        self.d.click(x, y, 3)
        return wait_for(self.d.a11y_menu, timeout=20, what="the tray menu")

    def choose(self, entries, name):
        """Clicks the entry of an open menu that a screen reader names `name`."""
        self.d.click(*centre(next(e for e in entries if e["name"] == name)))

    def main_window(self):
        ws = self.d.windows("  …  Nurevo$") or self.d.windows("^Nurevo  Ver ")
        return ws[0] if ws else None

    def wait_title(self, text, timeout=10):
        want = '"' + text + '"  …  Nurevo'
        return wait_for(lambda: any(self.d.title(w) == want for w in self.d.windows("Nurevo$")),
                        timeout=timeout, what=f"title {want!r}")

    def path(self, name):
        return os.path.join(self.folder, name)

    def terminate(self, sig=signal.SIGTERM, timeout=10):
        self.proc.send_signal(sig)
        return self.proc.wait(timeout=timeout)

    def alive(self):
        return self.proc.poll() is None


def texts(tree, role=None):
    """The names of every node of a dumped tree (of one role), in order."""
    found = []

    def visit(node):
        if role is None or node["role"] == role:
            found.append(node["name"])
        for child in node["children"]:
            visit(child)
    for root in tree:
        visit(root)
    return found


def nodes(tree, role=None, name=None):
    """Every node of a dumped tree with that role (and name), in order."""
    found = []

    def visit(node):
        if (role is None or node["role"] == role) and (name is None or node["name"] == name):
            found.append(node)
        for child in node["children"]:
            visit(child)
    for root in tree:
        visit(root)
    return found


def centre(node):
    x, y, w, h = node["extents"]
    return x + w // 2, y + h // 2


class DesktopTest(unittest.TestCase):
    """Each case on a desktop of its own."""

    tray = True
    a11y = False

    def setUp(self):
        for tool in ("Xvfb", "xclip", "xdotool", "openbox", "trayer"):
            if not shutil.which(tool):
                self.skipTest(f"{tool} is not installed")
        self.d = Desktop(tray=self.tray, a11y=self.a11y)
        self.addCleanup(self.d.close)

    def start(self, **kw):
        n = Nurevo(self.d, **kw)
        if self.tray:
            n.tray_icon()
        return n
