"""One data folder on two machines: two copies under two host names, each on a desktop
of its own, their folders kept alike by a small copying engine (a file is written
beside and renamed over, as sync engines do; the journals and temporary files stay
each machine's own, as the README's ignore list says)."""

import fnmatch
import os
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

import datafiles
from desktop import Desktop, DesktopTest, Nurevo, texts, wait_for
from test_palette import caption, captions, set_snippets, snippet_place

# What the README tells a sync engine to leave alone.
IGNORED = ["nurevo_*_journal.dat*", ".nurevo_*", "*.part"]


class CopyEngine:
    """Keeps two folders alike as Syncthing does: a file changed on one side goes to the
    other, a file gone on one side goes on the other, every copy is atomic; a file
    changed on both sides since they were last alike: the newer wins, and the older is
    kept as a `.sync-conflict-` copy."""

    def __init__(self, a, b):
        self.folders = (a, b)
        self.known = set()
        self.synced = {}
        self.stop = threading.Event()
        self.paused = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def names(self, folder):
        return {n for n in os.listdir(folder)
                if os.path.isfile(os.path.join(folder, n)) and not any(fnmatch.fnmatch(n, p) for p in IGNORED)}

    def copy(self, name, src, dst, as_name=None):
        tmp = os.path.join(dst, name + ".part")
        shutil.copy2(os.path.join(src, name), tmp)
        os.replace(tmp, os.path.join(dst, as_name or name))

    def once(self):
        a, b = self.folders
        na, nb = self.names(a), self.names(b)
        for name in na | nb:
            pa, pb = os.path.join(a, name), os.path.join(b, name)
            try:
                if name in na and name in nb:
                    ba, bb = datafiles.read_bytes(pa), datafiles.read_bytes(pb)
                    if ba != bb:
                        newer_a = os.stat(pa).st_mtime_ns >= os.stat(pb).st_mtime_ns
                        last = self.synced.get(name)
                        if last is not None and ba != last and bb != last:
                            stem, ext = os.path.splitext(name)
                            older = b if newer_a else a
                            self.copy(name, older, older, f"{stem}.sync-conflict-20261221-000000-TESTENG{ext}")
                        self.copy(name, *((a, b) if newer_a else (b, a)))
                    self.synced[name] = datafiles.read_bytes(pa)
                elif name in self.known:
                    os.remove(pa if name in na else pb)
                else:
                    self.copy(name, *((a, b) if name in na else (b, a)))
                    self.synced[name] = datafiles.read_bytes(pa)
            except OSError:
                continue  # changed meanwhile: the next round sees it
        self.known = self.names(a) & self.names(b)

    def run(self):
        while not self.stop.wait(0.2):
            if not self.paused.is_set():
                self.once()

    def close(self):
        self.stop.set()
        self.thread.join(timeout=5)


def same_in_both(a, b, name):
    """The file holds the same bytes in both folders (an engine that keeps a conflict
    copy renames the file away for a moment before it puts the winner in its place)."""
    try:
        return datafiles.read_bytes(os.path.join(a, name)) == datafiles.read_bytes(os.path.join(b, name))
    except OSError:
        return False


def uts_works():
    try:
        return subprocess.run(["unshare", "--uts", "hostname", "nurevo-probe"], capture_output=True,
                              timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


class TwoMachines(DesktopTest):
    a11y = True
    # The longest the engine takes to bring a file across, on a loaded machine.
    sync_wait = 10

    def setUp(self):
        if not shutil.which("unshare") or not uts_works():
            self.skipTest("no UTS namespaces here (unshare --uts needs root or user namespaces)")
        super().setUp()
        self.other = Desktop(a11y=True)
        self.addCleanup(self.other.close)

    def machine(self, desktop, host, folder):
        n = Nurevo(desktop, folder=folder, wrap=["unshare", "--uts", "sh", "-c", 'hostname "$0" && exec "$1"', host])
        n.tray_icon()
        return n

    def register(self, desktop, n, button, text):
        """Ctrl+click on a button registers the clipboard's text there."""
        n.open_main()
        tree = wait_for(lambda: (lambda t: t if captions(t) else None)(desktop.a11y_dump()), what="the buttons")
        desktop.copy(text)
        n.wait_title(text)
        desktop.click(*snippet_place(tree, button), modifier="ctrl")
        wait_for(lambda: caption(text) in captions(desktop.a11y_dump()), what=f"{text!r} on button {button}")

    def engine(self, a, b):
        return CopyEngine(a, b)

    def test_both_machines_edit_at_once_and_nothing_is_lost(self):
        a, b = (tempfile.mkdtemp(dir=self.d.tmp, prefix=f"data-{m}-") for m in "ab")
        for folder in (a, b):
            datafiles.write(folder, datafiles.PALETTE, datafiles.palette_bytes(set_snippets(1)))
        engine = self.engine(a, b)
        self.addCleanup(engine.close)

        first = self.machine(self.d, "machine-a", a)
        # The first machine's lock reaches the second folder: the second starts all the same.
        wait_for(lambda: os.path.exists(os.path.join(b, "nurevo_machine-a.lock")), what="the lock synced")
        second = self.machine(self.other, "machine-b", b)
        self.assertTrue(first.alive())

        self.register(self.d, first, 7, "Aで登録した定型文")
        self.register(self.other, second, 3, "Bで登録した定型文")
        # While both run, each gets the other's snippet within the engine's delay.
        wait_for(lambda: caption("Aで登録した定型文") in captions(self.other.a11y_dump()),
                 timeout=self.sync_wait + 5, what="the first machine's snippet on the second")
        wait_for(lambda: caption("Bで登録した定型文") in captions(self.d.a11y_dump()),
                 timeout=self.sync_wait + 5, what="the second machine's snippet on the first")
        # Both change one button before either hears of the other: each keeps its own,
        # tells, and keeps the other's beside.
        engine.paused.set()
        self.register(self.d, first, 5, "Aが書き換えた五")
        self.register(self.other, second, 5, "Bが書き換えた五")
        time.sleep(3)  # both have written their files by now
        engine.paused.clear()
        clash = lambda d: any("両方で変更されていた" in t for t in texts(d.a11y_dump()))
        for d in (self.d, self.other):
            wait_for(lambda: clash(d), timeout=self.sync_wait + 5, what="the notice of the clash on each machine")
            self.assertTrue(d.a11y_press("push button", "OK"))
        # Edits made while the machines could not reach each other leave the engine's own
        # conflict copy, as Syncthing's would; the exits must add none.
        conflicts = lambda: sorted(n for f in (a, b) for n in os.listdir(f) if "sync-conflict" in n)
        before_exits = conflicts()
        self.assertEqual(first.terminate(), 0)
        wait_for(lambda: same_in_both(a, b, datafiles.PALETTE),
                 timeout=self.sync_wait, what="the first exit synced")
        time.sleep(1)  # the second has read it
        self.assertEqual(second.terminate(), 0)

        # Both folders end alike, with every change of both machines.
        def unlike():
            """What differs between the folders: names on one side only, files with other bytes."""
            try:
                na, nb = engine.names(a), engine.names(b)
                return sorted(na ^ nb) + sorted(n for n in na & nb if datafiles.read_bytes(os.path.join(a, n))
                                                != datafiles.read_bytes(os.path.join(b, n)))
            except OSError as e:
                return [str(e)]
        try:
            wait_for(lambda: not unlike(), timeout=self.sync_wait, what="the folders alike")
        except AssertionError:
            self.fail(f"the folders never became alike; they differ in {unlike()}")
        saved = datafiles.read_bytes(os.path.join(a, datafiles.PALETTE)).decode("cp932")
        for text in ("Aで登録した定型文", "Bで登録した定型文"):
            self.assertIn(text, saved)
        # One of the two fives is in the file, the other in the copy kept beside it.
        kept = [n for n in os.listdir(b) if n.startswith("nurevo_BUTTON_machine-")]
        self.assertTrue(kept, os.listdir(b))
        beside = "".join(datafiles.read_bytes(os.path.join(b, n)).decode("cp932") for n in kept)
        fives = {"Aが書き換えた五", "Bが書き換えた五"}
        self.assertEqual({t for t in fives if t in saved} | {t for t in fives if t in beside}, fives)
        # The second found the first at work: its history is its own; the first's stays the usual file.
        for folder in (a, b):
            self.assertIn("nurevo_KAKO_machine-b.txt", os.listdir(folder))
            self.assertIn(datafiles.HISTORY, os.listdir(folder))
        # Each machine's journal and lock stayed its own, and went at its exit.
        for folder in (a, b):
            self.assertFalse([n for n in os.listdir(folder) if n.endswith(".lock") or "_journal" in n],
                             os.listdir(folder))
        self.assertEqual(conflicts(), before_exits)

    def test_a_shared_history_holds_both_machines_entries_once(self):
        a, b = (tempfile.mkdtemp(dir=self.d.tmp, prefix=f"data-{m}-") for m in "ab")
        extra = "[Nurevo拡張設定]\r\nSharedFolder=1\r\nSharedHistory=1\r\n".encode("cp932")
        for folder in (a, b):
            datafiles.write(folder, datafiles.PALETTE, datafiles.palette_bytes(set_snippets(1)))
            datafiles.write(folder, "nurevo_EXTRA.ini", extra)
            datafiles.write(folder, datafiles.HISTORY, datafiles.history_bytes(["前からの履歴"]))
        engine = self.engine(a, b)
        self.addCleanup(engine.close)
        first = self.machine(self.d, "machine-a", a)
        wait_for(lambda: os.path.exists(os.path.join(b, "nurevo_machine-a.lock")), what="the lock synced")
        second = self.machine(self.other, "machine-b", b)

        first.open_main()
        second.open_main()
        self.d.copy("Aでコピーした履歴")
        first.wait_title("Aでコピーした履歴")
        self.other.copy("Bでコピーした履歴")
        second.wait_title("Bでコピーした履歴")
        mine = ("Aでコピーした履歴", "Bでコピーした履歴", "前からの履歴")

        def records(folder):
            try:
                return [r for r in datafiles.history_records(os.path.join(folder, datafiles.HISTORY)) if r]
            except (OSError, UnicodeDecodeError):
                return []
        # While both run, each machine's file gets the other's entry.
        for folder in (a, b):
            wait_for(lambda: all(t in records(folder) for t in mine), timeout=self.sync_wait + 5,
                     what=f"both entries in {os.path.basename(folder)}'s history")
        # Both wrote the one file within a second or two: the engine may have kept a
        # conflict copy of it, as Syncthing would; the exits must add none.
        conflicts = lambda: sorted(n for f in (a, b) for n in os.listdir(f) if "sync-conflict" in n)
        before_exits = conflicts()
        self.assertEqual(first.terminate(), 0)
        wait_for(lambda: same_in_both(a, b, datafiles.HISTORY),
                 timeout=self.sync_wait, what="the first exit synced")
        time.sleep(1)  # the second has read it
        self.assertEqual(second.terminate(), 0)
        wait_for(lambda: same_in_both(a, b, datafiles.HISTORY),
                 timeout=self.sync_wait, what="the second exit synced")
        # One history for both, every entry once, the oldest at the bottom.
        kept = records(a)
        self.assertEqual(sorted(kept), sorted(mine), kept)
        self.assertEqual(kept[0], "前からの履歴")
        for folder in (a, b):
            names = os.listdir(folder)
            self.assertFalse([n for n in names if n.startswith("nurevo_KAKO_")], names)
        self.assertEqual(conflicts(), before_exits)


class OutsideSettings(DesktopTest):
    def test_always_in_front_saved_by_another_hand_reaches_the_open_main_window(self):
        folder = tempfile.mkdtemp(dir=self.d.tmp, prefix="data-")
        datafiles.write(folder, datafiles.SETTINGS, datafiles.settings_bytes(temae=0))
        n = Nurevo(self.d, folder=folder)
        window = n.open_main()
        self.assertFalse(self.d.on_top(window))
        # Another machine's save arrives as a sync engine writes it: beside, then renamed over.
        datafiles.write(folder, "settings.part", datafiles.settings_bytes(temae=1))
        os.replace(os.path.join(folder, "settings.part"), os.path.join(folder, datafiles.SETTINGS))
        wait_for(lambda: self.d.on_top(window), what="the open main window on top")


if __name__ == "__main__":
    unittest.main()
