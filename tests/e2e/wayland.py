"""A private Wayland desktop for end-to-end runs of the real binary: headless
sway, no X server at all, a session bus of its own with a StatusNotifierWatcher
(the tray as Plasma, GNOME's AppIndicator extension and waybar offer it), and
the real clipboard through wl-copy and wl-paste.

sway refuses to run as root: then it runs as an unprivileged uid, with a
runtime folder that uid owns, and every client reaches it by the absolute path
of its socket in WAYLAND_DISPLAY.
"""

import json
import os
import shutil
import subprocess
import tempfile
import threading
import unittest

from desktop import BUILD, MARK, Desktop, Nurevo, wait_for

import sni

WLOWNER = os.path.abspath(os.path.join(BUILD, "wlowner"))
NOBODY = 65534
HERE = os.path.dirname(os.path.abspath(__file__))


class Sway(Desktop):
    def __init__(self, a11y=False):
        self.procs = []
        self.files = []
        self.bus_pid = None
        self.tmp = tempfile.mkdtemp(prefix="nurevo-wl-")
        try:
            self._start_sway()
            # The program and the tools keep a runtime folder of their own.
            runtime = os.path.join(self.tmp, "runtime")
            os.makedirs(runtime, mode=0o700)
            self.env = dict(os.environ)
            for k in ("DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "XAUTHORITY"):
                self.env.pop(k, None)
            self.env.update({"WAYLAND_DISPLAY": self.socket, "XDG_RUNTIME_DIR": runtime, "SWAYSOCK": self.ipc,
                             "XDG_SESSION_TYPE": "wayland", "TZ": "Asia/Tokyo", "LANG": "ja_JP.UTF-8",
                             "LC_ALL": "C.UTF-8", "HOME": self.tmp, MARK: self.tmp})
            self._start_bus()
            if a11y:
                self._start_a11y()
            self._start_watcher()
        except BaseException:
            self.close()
            raise

    def _start_sway(self):
        os.chmod(self.tmp, 0o711)
        runtime = os.path.join(self.tmp, "sway-runtime")
        os.makedirs(runtime, mode=0o700)
        config = os.path.join(self.tmp, "sway.config")
        with open(config, "w") as f:
            f.write("xwayland disable\noutput HEADLESS-1 resolution 1280x1024\n")
        os.chmod(config, 0o644)
        argv = ["sway", "-c", config]
        if os.geteuid() == 0:
            os.chown(runtime, NOBODY, NOBODY)
            argv = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"] + argv
        env = {"PATH": "/usr/bin:/bin", "HOME": self.tmp, "XDG_RUNTIME_DIR": runtime, "WLR_BACKENDS": "headless",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman", "WLR_HEADLESS_OUTPUTS": "1"}
        log = open(os.path.join(self.tmp, "sway.log"), "ab")
        self.files.append(log)
        self.procs.append(subprocess.Popen(argv, env=env, stdout=log, stderr=log, start_new_session=True))

        def first(prefix):
            return next((os.path.join(runtime, n) for n in sorted(os.listdir(runtime))
                         if n.startswith(prefix) and not n.endswith(".lock")), None)
        self.socket = wait_for(lambda: first("wayland-"), timeout=20, what="the sway socket")
        self.ipc = wait_for(lambda: first("sway-ipc."), timeout=20, what="sway's IPC socket")

    def _start_watcher(self):
        self.watcher = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "sni.py"), "watch"], env=self.env,
                                        stdout=subprocess.PIPE, text=True, start_new_session=True)
        self.procs.append(self.watcher)
        assert self.watcher.stdout.readline().strip() == "host"
        self.items = []
        threading.Thread(target=lambda: [self.items.append(line.split()[1:]) for line in self.watcher.stdout
                                         if line.startswith("item ")], daemon=True).start()
        self.bus = sni.bus(self.env["DBUS_SESSION_BUS_ADDRESS"])

    def run(self, argv, input=None, timeout=10):
        return subprocess.run(argv, env=self.env, capture_output=True, input=input, timeout=timeout)

    # The clipboard, as another program sees it.
    def copy(self, text, *flags):
        """Another program copies `text` and stays its source until it is replaced (or, with
        --paste-once, until its one paste)."""
        p = self._spawn(["wl-copy", "--foreground", *flags, "--", text])
        if "--paste-once" not in flags:
            wait_for(lambda: self.paste() == text, what="wl-copy to hold the clipboard")
        return p

    def offer(self, *args):
        """The wlowner helper offers what `args` say (--text, --secret, --silent)."""
        p = subprocess.Popen([WLOWNER, *args], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             start_new_session=True)
        self.procs.append(p)
        assert p.stdout.readline().strip() == b"ready"
        return p

    def paste(self, mime=None):
        try:
            r = self.run(["wl-paste", "--no-newline"] + (["--type", mime] if mime else []), timeout=5)
        except subprocess.TimeoutExpired:
            return None
        return r.stdout.decode("utf-8", errors="replace") if r.returncode == 0 else None

    def formats(self):
        r = self.run(["wl-paste", "--list-types"], timeout=5)
        return r.stdout.decode().split() if r.returncode == 0 else []

    # Windows, as the compositor holds them.
    def windows(self):
        r = self.run(["swaymsg", "-t", "get_tree", "-r"])
        found = []

        def visit(node):
            if node.get("pid") and node.get("name") is not None:
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                visit(child)
        if r.returncode == 0:
            visit(json.loads(r.stdout))
        return found


class WaylandNurevo(Nurevo):
    """The real binary on the Wayland desktop, in its own data folder."""

    def item(self):
        """The tray item's bus name and path, once it has registered."""
        return wait_for(lambda: self.d.items[-1] if self.d.items else None, timeout=20, what="the tray item")

    def main_window(self):
        return next((w for w in self.d.windows() if w["pid"] == self.proc.pid and
                     (w["name"].endswith("  …  Nurevo") or w["name"].startswith("Nurevo  Ver "))), None)


class WaylandTest(unittest.TestCase):
    """Each case on a compositor of its own."""

    a11y = False

    def setUp(self):
        for tool in ("sway", "swaymsg", "wl-copy", "wl-paste", "dbus-daemon"):
            if not shutil.which(tool):
                self.skipTest(f"{tool} is not installed")
        if os.geteuid() == 0 and not shutil.which("setpriv"):
            self.skipTest("setpriv is not installed")
        self.d = Sway(a11y=self.a11y)
        self.addCleanup(self.d.close)

    def start(self, **kw):
        n = WaylandNurevo(self.d, **kw)
        n.name, n.obj = n.item()
        return n

    def tip(self, n):
        return sni.tip_text(self.d.bus, n.name, n.obj)

    def wait_tip(self, n, text, timeout=10):
        want = text[:20].replace("\r\n", "\n")
        return wait_for(lambda: self.tip(n) == want, timeout=timeout, what=f"the tray tip {want!r}")
