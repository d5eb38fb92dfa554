"""The cases of test_shared on the real engine: two Syncthing instances on loopback,
one per data folder, no discovery and no relays. Nothing is slept on that the
instances can be asked about: their REST API says when the peer is connected and
when the shared folder is paused or running again, and it has them scan at once
after a change instead of at their next rescan. Skips where syncthing or UTS
namespaces are missing."""

import fnmatch
import json
import os
import shutil
import signal
import socket
import subprocess
import time
import unittest
import urllib.request

from desktop import wait_for
from test_shared import IGNORED, TwoMachines

API_KEY = "nurevo-e2e"
FOLDER = "nurevo"
# Short rescans, reconnects and puller pauses: a pull that meets a file Nurevo is
# writing that moment is tried again after a second, not after Syncthing's minute.
CONFIG = """<configuration version="36">
    <folder id="{folder}" label="{folder}" path="{path}" type="sendreceive" rescanIntervalS="1"
            fsWatcherEnabled="true" fsWatcherDelayS="1">
        <device id="{me}"></device>
        <device id="{other}"></device>
        <pullerPauseS>1</pullerPauseS>
    </folder>
    <device id="{me}" name="me"><address>dynamic</address></device>
    <device id="{other}" name="other"><address>tcp://127.0.0.1:{other_port}</address></device>
    <gui enabled="true" tls="false"><address>127.0.0.1:{gui}</address><apikey>{key}</apikey></gui>
    <options>
        <listenAddress>tcp://127.0.0.1:{port}</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <urAccepted>-1</urAccepted>
        <startBrowser>false</startBrowser>
        <crashReportingEnabled>false</crashReportingEnabled>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <reconnectionIntervalS>1</reconnectionIntervalS>
    </options>
</configuration>
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Pause:
    """What the test pauses: the shared folder on both instances. Their connection
    stays up, so that on resume only the folder's indexes go across."""

    def __init__(self, engine):
        self.engine = engine

    def set(self):
        for gui in self.engine.guis:
            self.engine.patch(gui, f"/rest/config/folders/{FOLDER}", {"paused": True})
        for gui in self.engine.guis:
            # A paused folder has no status of its own (or says "paused").
            wait_for(lambda: self.engine.state(gui) in (None, "", "paused"), timeout=10, what="the folder paused")

    def clear(self):
        for gui in self.engine.guis:
            self.engine.patch(gui, f"/rest/config/folders/{FOLDER}", {"paused": False})
        for gui in self.engine.guis:
            wait_for(lambda: self.engine.state(gui) not in (None, "", "paused"), timeout=10, what="the folder resumed")
        self.engine.scan()


def signal_group(process, sig):
    try:
        os.killpg(process.pid, sig)
    except ProcessLookupError:
        pass


class SyncthingEngine:
    def __init__(self, a, b):
        self.folders = (a, b)
        self.procs = []
        self.logs = []
        root = os.path.dirname(a)
        self.homes = [os.path.join(root, f"syncthing-{n}") for n in "ab"]
        self.ids = []
        for home in self.homes:
            subprocess.run(["syncthing", "generate", f"--home={home}", "--no-default-folder"], check=True,
                           capture_output=True, timeout=30)
            self.ids.append(subprocess.run(["syncthing", f"--home={home}", "--device-id"], check=True,
                                           capture_output=True, timeout=30, text=True).stdout.strip())
        ports = [free_port(), free_port()]
        self.guis = [free_port(), free_port()]
        for i, home in enumerate(self.homes):
            with open(os.path.join(home, "config.xml"), "w") as f:
                f.write(CONFIG.format(path=self.folders[i], folder=FOLDER, me=self.ids[i], other=self.ids[1 - i],
                                      other_port=ports[1 - i], gui=self.guis[i], key=API_KEY, port=ports[i]))
            os.makedirs(os.path.join(self.folders[i], ".stfolder"), exist_ok=True)
            with open(os.path.join(self.folders[i], ".stignore"), "w") as f:
                f.write("\n".join(IGNORED + [".stignore"]) + "\n")
        try:
            self._start(a, b)
        except BaseException:
            # The instances started so far would outlive the case and hold its folders.
            self.close()
            raise

    def _start(self, a, b):
        for home in self.homes:
            log = open(os.path.join(home, "log.txt"), "wb")
            self.logs.append(log)
            self.procs.append(subprocess.Popen(
                ["syncthing", "serve", f"--home={home}", "--no-browser", "--no-restart", "--no-upgrade"],
                stdout=log, stderr=log, start_new_session=True,
                env={**os.environ, "STNOUPGRADE": "1", "STNODEFAULTFOLDER": "1"}))
        self.paused = Pause(self)
        # Asked, not slept on: each instance says when its peer is connected.
        # A loaded machine (two cores, other suites beside) can take a while to start both.
        for i, gui in enumerate(self.guis):
            try:
                wait_for(lambda: self.connected(gui, self.ids[1 - i]), timeout=60,
                         what=f"Syncthing {'ab'[i]} to connect")
            except AssertionError as e:
                # Its log as it stands now, not as it stood when the wait began.
                raise AssertionError(f"{e}\n--- a:\n{self.tail(0)}\n--- b:\n{self.tail(1)}") from None
        # A file goes across both ways before the case begins.
        for src, dst in ((a, b), (b, a)):
            probe = os.path.join(src, "probe.txt")
            with open(probe, "w") as f:
                f.write("probe")
            self.scan()
            wait_for(lambda: os.path.exists(os.path.join(dst, "probe.txt")), timeout=20, what="a file synced")
            os.remove(probe)
            self.scan()
            wait_for(lambda: not os.path.exists(os.path.join(dst, "probe.txt")), timeout=20, what="the probe gone")

    def request(self, gui, path, method="GET", body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"http://127.0.0.1:{gui}{path}", data=data, method=method,
                                         headers={"X-API-Key": API_KEY, "Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=5) as answer:
            text = answer.read()
        return json.loads(text) if text.strip() else None

    def post(self, gui, path):
        self.request(gui, path, "POST", {})

    def patch(self, gui, path, body):
        self.request(gui, path, "PATCH", body)

    def connected(self, gui, device):
        try:
            return self.request(gui, "/rest/system/connections")["connections"][device]["connected"]
        except (OSError, KeyError, ValueError):
            return False

    def state(self, gui):
        try:
            return self.request(gui, f"/rest/db/status?folder={FOLDER}")["state"]
        except (OSError, KeyError, ValueError):
            return None

    def scan(self):
        """Both instances look at the folder now, not at their next rescan."""
        for gui in self.guis:
            try:
                self.post(gui, f"/rest/db/scan?folder={FOLDER}")
            except OSError:
                pass  # still starting the folder: its own scan follows

    def tail(self, i):
        try:
            with open(os.path.join(self.homes[i], "log.txt"), "rb") as f:
                return f.read()[-600:].decode(errors="replace")
        except OSError:
            return ""

    def names(self, folder):
        """The files the engine keeps alike: not its own (.stfolder, .stignore, the
        temporaries of a pull), not what it is told to ignore."""
        return {n for n in os.listdir(folder)
                if os.path.isfile(os.path.join(folder, n)) and not n.startswith((".st", ".syncthing."))
                and not any(fnmatch.fnmatch(n, p) for p in IGNORED + [".stignore"])}

    def close(self):
        # The whole group: a Syncthing that is still starting may have a child of its
        # own, which a signal to the parent alone leaves running.
        for p in self.procs:
            signal_group(p, signal.SIGTERM)
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                signal_group(p, signal.SIGKILL)
                p.wait(timeout=10)
        for log in self.logs:
            log.close()


class OnSyncthing(TwoMachines):
    # Its watcher waits a second, then it scans, exchanges indexes and pulls.
    sync_wait = 20

    def setUp(self):
        if not shutil.which("syncthing"):
            self.skipTest("syncthing is not installed (apt install syncthing; scripts/install-deps has it)")
        super().setUp()

    def engine(self, a, b):
        return SyncthingEngine(a, b)


del TwoMachines

if __name__ == "__main__":
    unittest.main()
