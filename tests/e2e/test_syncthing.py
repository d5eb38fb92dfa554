"""The two-machine case of test_shared on the real engine: two Syncthing instances
on loopback, one per data folder. Not part of `make test` (CI does not install
Syncthing, and the run is not steady yet: the instances do not always connect
within a minute, and after the paused edits Syncthing's own conflict handling
does not always let both machines see the clash within the case's 15 s): run it
by hand, `python3 -m unittest -v test_syncthing` in tests/e2e with NUREVO_BUILD
set; it skips where syncthing or UTS namespaces are missing."""

import fnmatch
import json
import os
import shutil
import socket
import subprocess
import time
import unittest
import urllib.request

from desktop import wait_for
from test_shared import IGNORED, TwoMachines

API_KEY = "nurevo-e2e"
CONFIG = """<configuration version="36">
    <folder id="nurevo" label="nurevo" path="{path}" type="sendreceive" rescanIntervalS="2"
            fsWatcherEnabled="true" fsWatcherDelayS="1">
        <device id="{me}"></device>
        <device id="{other}"></device>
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
    </options>
</configuration>
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Pause:
    """What the test pauses: every peer of both instances (they cannot reach each other)."""

    def __init__(self, engine):
        self.engine = engine

    def set(self):
        for gui in self.engine.guis:
            self.engine.post(gui, "/rest/system/pause")

    def clear(self):
        for gui in self.engine.guis:
            self.engine.post(gui, "/rest/system/resume")


class SyncthingEngine:
    def __init__(self, a, b):
        self.folders = (a, b)
        self.procs = []
        self.logs = []
        root = os.path.dirname(a)
        homes = [os.path.join(root, f"syncthing-{n}") for n in "ab"]
        ids = []
        for home in homes:
            subprocess.run(["syncthing", "generate", f"--home={home}", "--no-default-folder"], check=True,
                           capture_output=True, timeout=30)
            ids.append(subprocess.run(["syncthing", f"--home={home}", "--device-id"], check=True,
                                      capture_output=True, timeout=30, text=True).stdout.strip())
        ports = [free_port(), free_port()]
        self.guis = [free_port(), free_port()]
        for i, home in enumerate(homes):
            with open(os.path.join(home, "config.xml"), "w") as f:
                f.write(CONFIG.format(path=self.folders[i], me=ids[i], other=ids[1 - i], other_port=ports[1 - i],
                                      gui=self.guis[i], key=API_KEY, port=ports[i]))
            os.makedirs(os.path.join(self.folders[i], ".stfolder"), exist_ok=True)
            with open(os.path.join(self.folders[i], ".stignore"), "w") as f:
                f.write("\n".join(IGNORED + [".stignore"]) + "\n")
        for home in homes:
            log = open(os.path.join(home, "log.txt"), "wb")
            self.logs.append(log)
            self.procs.append(subprocess.Popen(
                ["syncthing", "serve", f"--home={home}", "--no-browser", "--no-restart", "--no-upgrade"],
                stdout=log, stderr=log, start_new_session=True,
                env={**os.environ, "STNOUPGRADE": "1"}))
        self.paused = Pause(self)
        # Connected both ways, and a file goes across.
        probe = os.path.join(a, "probe.txt")
        with open(probe, "w") as f:
            f.write("probe")
        wait_for(lambda: os.path.exists(os.path.join(b, "probe.txt")), timeout=60, what="Syncthing to connect")
        os.remove(probe)
        wait_for(lambda: not os.path.exists(os.path.join(b, "probe.txt")), timeout=30, what="the probe gone")

    def post(self, gui, path):
        request = urllib.request.Request(f"http://127.0.0.1:{gui}{path}", data=b"", method="POST",
                                         headers={"X-API-Key": API_KEY})
        urllib.request.urlopen(request, timeout=10).read()

    def names(self, folder):
        return {n for n in os.listdir(folder)
                if os.path.isfile(os.path.join(folder, n)) and not n.startswith(".st")
                and not any(fnmatch.fnmatch(n, p) for p in IGNORED + [".stignore"])}

    def close(self):
        for p in self.procs:
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
        for log in self.logs:
            log.close()


class OnSyncthing(TwoMachines):
    def setUp(self):
        if not shutil.which("syncthing"):
            self.skipTest("syncthing is not installed")
        super().setUp()

    def engine(self, a, b):
        return SyncthingEngine(a, b)


del TwoMachines

if __name__ == "__main__":
    unittest.main()
