"""The program on a Wayland desktop with no X server: the clipboard through the
compositor's data-control protocol and the tray over StatusNotifierItem."""

import json
import os
import queue
import signal
import subprocess
import tempfile
import threading
import time
import unittest

import datafiles
import sni
from desktop import wait_for
from desktop import APPID, BUILD, NUREVO, at_time
from wayland import Sway, WaylandNurevo, WaylandTest

# A long text from a source that writes it in a plain loop, as most programs do.
PATTERN = "0123456789abcdefghijklmnopqrstuvwxyz"
BIG = 10 * 1000 * 1000


def big_text(size):
    return (PATTERN * (size // len(PATTERN) + 1))[:size]


class WaylandClipboard(WaylandTest):
    def test_copies_are_recorded_in_order_once_each_and_start_up_reads_the_text_already_there(self):
        self.d.copy("起動前からあるテキスト")
        n = self.start()
        for text in ("最初のテキスト", "second", "second", "三番目\r\nの二行"):
            self.d.copy(text)
            self.wait_tip(n, text)
        self.assertEqual(n.terminate(), 0)
        records = datafiles.history_records(n.path(datafiles.HISTORY))
        self.assertEqual(records, ["起動前からあるテキスト", "最初のテキスト", "second", "三番目\r\nの二行"])

    def test_a_text_whose_source_exits_stays_pasteable_and_is_recorded_once(self):
        n = self.start()
        source = self.d.copy("一度だけ貼れるテキスト", "--paste-once")
        self.wait_tip(n, "一度だけ貼れるテキスト")
        wait_for(lambda: source.poll() is not None, what="wl-copy to exit after its one paste")
        for _ in range(3):
            self.assertEqual(self.d.paste(), "一度だけ貼れるテキスト")
        self.assertEqual(n.terminate(), 0)
        records = datafiles.history_records(n.path(datafiles.HISTORY))
        self.assertEqual(records.count("一度だけ貼れるテキスト"), 1)
        self.assertNotIn("", records[1:])

    def test_a_password_managers_secret_is_neither_recorded_nor_put_back(self):
        n = self.start()
        self.d.copy("ordinary text")
        self.wait_tip(n, "ordinary text")
        manager = self.d.offer("--text", "hunter2-パスワード", "--secret")
        time.sleep(1.0)
        self.assertNotIn("hunter2", self.tip(n))
        # The password manager clears the clipboard by going away.
        manager.kill()
        manager.wait()
        time.sleep(1.0)
        self.assertNotEqual(self.d.paste(), "hunter2-パスワード")
        self.assertNotIn("hunter2", self.tip(n))
        self.assertEqual(n.terminate(), 0)
        self.assertNotIn("hunter2", datafiles.read_text(n.path(datafiles.HISTORY)))

    def test_a_10_mb_text_from_a_plain_writer_is_recorded_whole_and_put_back_whole(self):
        n = self.start()
        source = self.d.offer("--text", PATTERN, "--size", str(BIG))
        self.wait_tip(n, PATTERN)
        # The source exits; the clipboard keeps the whole text.
        source.kill()
        source.wait()
        wait_for(lambda: self.d.paste() == big_text(BIG), timeout=10, what="the whole text put back")
        self.assertEqual(n.terminate(), 0)
        records = datafiles.history_records(n.path(datafiles.HISTORY))
        self.assertEqual([len(r) for r in records if r.startswith(PATTERN)], [BIG])

    def test_a_transfer_cut_short_is_neither_recorded_nor_put_back_and_the_text_before_stays(self):
        n = self.start()
        cases = (("hangs after 1 MB", "--stall-after", 1000 * 1000),
                 ("dies before it writes", "--die-after", 0))
        for i, (case, flag, after) in enumerate(cases):
            with self.subTest(case):
                before = f"壊れる前のテキスト{i}"
                self.d.copy(before)
                self.wait_tip(n, before)
                source = self.d.offer("--text", PATTERN, "--size", str(BIG), flag, str(after))
                time.sleep(1.5)
                # The source goes away (the hung one is ended by the user).
                source.kill()
                source.wait()
                wait_for(lambda: self.d.paste() == before, what="the text before put back")
                self.assertEqual(self.tip(n), before)
        self.assertEqual(n.terminate(), 0)
        records = datafiles.history_records(n.path(datafiles.HISTORY))
        self.assertEqual([r for r in records if r], ["壊れる前のテキスト0", "壊れる前のテキスト1"])

    def test_a_secret_among_many_formats_is_neither_recorded_nor_put_back_after_its_manager_exits(self):
        n = self.start()
        self.d.copy("ordinary text")
        self.wait_tip(n, "ordinary text")
        manager = self.d.offer("--text", "hunter2-many", "--secret", "--mimes", "40")
        time.sleep(1.0)
        manager.kill()
        manager.wait()
        time.sleep(1.0)
        # The password manager cleared the clipboard by going away: it stays empty.
        self.assertIsNone(self.d.paste())
        self.assertNotIn("hunter2", self.tip(n))
        self.assertEqual(n.terminate(), 0)
        self.assertNotIn("hunter2", datafiles.read_text(n.path(datafiles.HISTORY)))

    def test_a_source_that_never_answers_does_not_freeze_the_program(self):
        n = self.start()
        self.d.copy("before the silent source")
        self.wait_tip(n, "before the silent source")
        silent = self.d.offer("--text", "never delivered", "--silent")
        time.sleep(0.2)
        self.d.copy("after the silent source")
        self.wait_tip(n, "after the silent source", timeout=5)
        silent.kill()
        self.assertTrue(n.alive())


class CompositorLost(WaylandTest):
    def test_when_the_compositor_dies_the_next_start_recovers_every_copied_text_from_the_journal(self):
        n = self.start()
        texts = ["消える前のテキスト", "second before the end"]
        for text in texts:
            self.d.copy(text)
            self.wait_tip(n, text)
        # The journal records a change within a quarter of a second.
        time.sleep(1.0)
        sway = self.d.procs[0]
        os.killpg(sway.pid, signal.SIGKILL)
        sway.wait()
        # Qt's Wayland plugin ends the process itself, leaving no moment to save.
        wait_for(lambda: not n.alive(), timeout=10, what="the program to end with its compositor")
        self.assertEqual(n.proc.returncode, 1)
        with open(os.path.join(self.d.tmp, "nurevo.log"), encoding="utf-8", errors="replace") as f:
            self.assertIn("The Wayland connection broke", f.read())
        self.assertTrue(os.path.exists(n.path(datafiles.LOCK)))
        # A new session, the same data folder: the stale lock is taken over and
        # the journal brings every text back, once each.
        again = Sway()
        self.addCleanup(again.close)
        m = WaylandNurevo(again, folder=n.folder)
        m.name, m.obj = m.item()
        self.assertEqual(m.terminate(), 0)
        records = datafiles.history_records(m.path(datafiles.HISTORY))
        self.assertEqual([r for r in records if r], texts)
        self.assertFalse(os.path.exists(m.path(datafiles.LOCK)))


class WaylandTray(WaylandTest):
    a11y = True

    def test_the_item_registers_its_tip_follows_the_clipboard_and_it_exports_the_tray_menu(self):
        n = self.start()
        self.assertTrue(self.tip(n).startswith("Nurevo Ver."))
        self.d.copy("<b>そのまま</b> & 表示")
        self.wait_tip(n, "<b>そのまま</b> & 表示")
        menu = sni.get(self.d.bus, n.name, n.obj, "Menu")
        labels, _ = sni.menu_labels(self.d.bus, n.name, menu)
        self.assertEqual(labels, ["開く  （_Q)", "過去の履歴を表示(_R)", "", "常駐解除 (_Z)", "設定　(_W)", "拡張設定(_K)", "",
                                  "変更を保存せず常駐解除", "", "本ﾌﾟﾛｸﾞﾗﾑについて"])

    def test_activate_shows_the_main_window_and_a_snippet_click_reaches_wl_paste(self):
        snippets = {(1, 1): "お世話になっております。"}
        folder = tempfile.mkdtemp(dir=self.d.tmp, prefix="data-")
        datafiles.write(folder, datafiles.PALETTE, datafiles.palette_bytes(snippets))
        n = self.start(folder=folder)
        self.assertIsNone(n.main_window(), "the program starts hidden")
        sni.call(self.d.bus, n.name, n.obj, "Activate", (0, 0), "(ii)")
        window = wait_for(n.main_window, what="the main window")
        self.assertEqual(window.get("app_id"), APPID, "the desktop knows it by its menu entry's id")
        wait_for(lambda: self.d.a11y_press("push button", "お世話になってお"), timeout=30, what="the snippet button")
        wait_for(lambda: self.d.paste() == "お世話になっております。", what="the snippet on the clipboard")
        self.wait_tip(n, "お世話になっております。")

    def test_a_host_that_only_asks_for_the_context_menu_gets_the_menu_and_nothing_hangs(self):
        n = self.start()
        sni.call(self.d.bus, n.name, n.obj, "ContextMenu", (10, 10), "(ii)")
        # With no window of ours to hang it on, the compositor shows the menu as a window of its own.
        menu = wait_for(lambda: next((w for w in self.d.windows() if w["pid"] == n.proc.pid), None),
                        what="the tray menu")
        self.assertEqual(menu["type"], "floating_con", "a menu floats at its own size, also in a tiling layout")
        self.assertLess(menu["rect"]["width"], 400)
        self.assertIsNone(n.main_window())
        # The user closes it; the watch goes on.
        self.d.run(["swaymsg", f"[con_id={menu['id']}]", "kill"])
        wait_for(lambda: not self.d.windows(), what="the menu to close")
        self.d.copy("メニューの後")
        self.wait_tip(n, "メニューの後")


class WaylandPopup(WaylandTest):
    def test_popup_from_a_shell_brings_up_the_running_copys_palette_without_a_display_of_its_own(self):
        n = self.start()
        self.assertIsNone(n.main_window(), "the program starts hidden")
        # What a desktop's shortcut runs; the waking start connects to no compositor.
        env = dict(self.d.env)
        env.pop("WAYLAND_DISPLAY")
        r = subprocess.run([NUREVO, "--popup"], cwd=n.folder, env=env, timeout=30, capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        window = wait_for(n.main_window, what="the main window")
        self.assertEqual(window.get("app_id"), APPID)
        wait_for(lambda: (n.main_window() or {}).get("focused"), what="the main window to have the focus")


class Driver:
    """The data-control clipboard backend alone (tools/dcdriver), one command a line."""

    def __init__(self, desktop):
        self.p = subprocess.Popen([os.path.join(BUILD, "dcdriver")], env=desktop.env, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True, start_new_session=True)
        desktop.procs.append(self.p)
        self.lines = queue.Queue()
        threading.Thread(target=lambda: [self.lines.put(line.rstrip("\n")) for line in self.p.stdout],
                         daemon=True).start()
        self.expect(lambda line: line == "ready")

    def expect(self, done, timeout=5):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                line = self.lines.get(timeout=0.05)
            except queue.Empty:
                continue
            if done(line):
                return line
        raise AssertionError("the driver did not answer")

    def send(self, command, text=None):
        self.p.stdin.write(command + ("" if text is None else " " + json.dumps(text)) + "\n")
        self.p.stdin.flush()
        if command in ("set", "clearset", "clear"):
            self.expect(lambda line: line == "done")

    def read(self, command="read"):
        self.send(command)
        line = self.expect(lambda line: line.startswith("ok ") or line == "fail")
        return json.loads(line[3:]) if line != "fail" else None


class DataControlBackend(WaylandTest):
    def test_replacing_the_text_keeps_the_other_formats_and_clearing_drops_them(self):
        picture = self.d._spawn(["wl-copy", "--foreground", "--type", "image/png", "--", "not really a png"])
        wait_for(lambda: "image/png" in self.d.formats(), what="the picture on the clipboard")
        driver = Driver(self.d)
        for command, text, kept in (("set", "テキストと画像", True), ("clearset", "テキストだけ", False)):
            with self.subTest(command):
                driver.send(command, text)
                wait_for(lambda: self.d.paste() == text, what="the new text")
                self.assertEqual("image/png" in self.d.formats(), kept)
                self.assertEqual(self.d.paste("image/png") == "not really a png", kept)
        picture.kill()
        driver.send("clear")
        wait_for(lambda: self.d.paste() is None, what="an empty clipboard")
        self.assertEqual(driver.read(), "")

    def test_a_secret_is_read_only_when_asked_for_and_a_reader_that_leaves_early_harms_nothing(self):
        driver = Driver(self.d)
        self.d.offer("--text", "hunter2", "--secret")
        driver.expect(lambda line: line == "changed")
        self.assertIsNone(driver.read())
        self.assertEqual(driver.read("read-secret"), "hunter2")
        long_text = "長い" * 200000
        driver.send("clearset", long_text)
        wait_for(lambda: self.d.paste() == long_text, what="the long text")
        self.d.run(["sh", "-c", "wl-paste | head -c 10 >/dev/null"])
        self.assertEqual(driver.read("async"), long_text)
        self.assertIsNone(driver.p.poll())


    def test_a_secret_read_on_purpose_is_never_put_back_when_its_manager_exits(self):
        driver = Driver(self.d)
        driver.send("clearset", "誰でも見てよい")
        manager = self.d.offer("--text", "hunter2", "--secret")
        driver.expect(lambda line: line == "changed")
        self.assertEqual(driver.read("read-secret"), "hunter2")
        manager.kill()
        manager.wait()
        driver.expect(lambda line: line == "changed")
        time.sleep(0.5)
        self.assertNotEqual(self.d.paste(), "hunter2")
        self.assertNotEqual(driver.read(), "hunter2")


    def test_a_new_text_does_not_wait_a_second_for_each_format_the_source_never_serves(self):
        driver = Driver(self.d)
        self.d.offer("--text", "持ち主の文字", "--mimes", "20")
        driver.expect(lambda line: line == "changed")
        driver.send("set", "前の文字")
        # One budget for all twenty, not twenty seconds.
        wait_for(lambda: self.d.paste() == "前の文字", timeout=5, what="the new text on the clipboard")
        self.assertIsNone(driver.p.poll())


class WaylandWindows(WaylandTest):
    a11y = True

    def test_always_in_front_and_saved_places_survive_a_compositor_that_places_windows_itself(self):
        folder = tempfile.mkdtemp(dir=self.d.tmp, prefix="data-")
        datafiles.write(folder, datafiles.SETTINGS,
                        datafiles.settings_bytes(main=(3000, 4500), history=(6000, 3000), temae=1))
        before = datafiles.read_text(f"{folder}/{datafiles.SETTINGS}").split("\r\n")
        n = self.start(folder=folder)
        for _ in range(2):
            sni.call(self.d.bus, n.name, n.obj, "Activate", (0, 0), "(ii)")
            wait_for(n.main_window, what="the main window")
        self.assertEqual(n.terminate(), 0)
        after = datafiles.read_text(n.path(datafiles.SETTINGS)).split("\r\n")
        # The main window's and the history window's places, as the user left them on X11.
        for line in (2, 4, 29, 31):
            self.assertEqual(after[line], before[line], before[line - 1])

    def test_the_alarm_notification_on_top_is_shown_and_answered(self):
        folder = tempfile.mkdtemp(dir=self.d.tmp, prefix="data-")
        alarms = (("07:01:00", 1),) + (("12:00:00", 0),) * 4
        datafiles.write(folder, datafiles.SETTINGS, datafiles.settings_bytes(alarms=alarms))
        # Due in the start-up minute: it rings before the tray icon exists.
        n = WaylandNurevo(self.d, folder=folder, env=at_time("2026-12-20 07:01:05"))
        wait_for(lambda: "アラーム時間になりました！" in [w["name"] for w in self.d.windows()], timeout=20,
                 what="the alarm notification")
        wait_for(lambda: self.d.a11y_press("push button", "了 解"), timeout=30, what="the notification's answer")
        wait_for(lambda: "アラーム時間になりました！" not in [w["name"] for w in self.d.windows()],
                 what="the notification answered")
        n.item()
        self.assertEqual(n.terminate(), 0)


if __name__ == "__main__":
    unittest.main()
