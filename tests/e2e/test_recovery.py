"""The recovery journal: a run that ends without its exit paths loses nothing."""

import os
import random
import signal
import time
import unittest

import datafiles

from desktop import DesktopTest, texts, wait_for
from test_clipboard import history_records

RECOVERED = "自動保存されていた内容（ボタンの登録内容・履歴・設定）を復元しました。"


class Recovery(DesktopTest):
    a11y = True

    def copy_three(self, n):
        n.open_main()
        for text in ("壊れる前の一", "壊れる前の二", "壊れる前の三"):
            self.d.copy(text)
            n.wait_title(text)

    def test_a_killed_run_comes_back_at_the_next_start_and_says_so(self):
        n = self.start()
        self.copy_three(n)
        time.sleep(2.0)  # the journal follows a change within about a second
        self.assertEqual(n.terminate(signal.SIGKILL), -signal.SIGKILL)

        again = self.start(folder=n.folder)
        wait_for(lambda: any(RECOVERED in t for t in texts(self.d.a11y_dump())), what="the recovery message")
        self.assertTrue(self.d.a11y_press("push button", "OK"))
        self.assertEqual(again.terminate(), 0)
        records = history_records(again.path("nurevo_KAKO.txt"))
        for text in ("壊れる前の一", "壊れる前の二", "壊れる前の三"):
            self.assertIn(text, records)

    def test_ending_without_saving_drops_the_runs_changes_for_the_next_start_too(self):
        n = self.start()
        self.copy_three(n)
        time.sleep(2.0)
        x, y = n.tray_icon()
        self.d.click(x, y, 3)
        # The menu's last entries, from the bottom: 本ﾌﾟﾛｸﾞﾗﾑについて, 変更を保存せず常駐解除.
        time.sleep(0.5)
        self.d.key("Up", "Up", "Return")
        wait_for(lambda: any("【変更を保存せず終了】" in t for t in texts(self.d.a11y_dump())), what="the question")
        self.assertTrue(self.d.a11y_press("push button", "OK"))
        self.assertEqual(n.proc.wait(timeout=10), 0)

        again = self.start(folder=n.folder)
        time.sleep(1.0)
        self.assertFalse(any(RECOVERED in t for t in texts(self.d.a11y_dump())))
        self.assertEqual(again.terminate(), 0)
        records = history_records(again.path("nurevo_KAKO.txt"))
        self.assertNotIn("壊れる前の一", records)

    def test_the_start_decides_by_what_each_file_holds_not_by_its_time(self):
        changed_aside = "自動保存の後にほかの方法で変更されていたため、そのままにしました。"
        backup = datafiles.history_bytes(["バックアップから戻した"])
        for name, after_kill, replayed in (
                ("untouched, with the journal's own time", lambda path: None, True),
                ("put back from a backup, with the journal's own time",
                 lambda path: datafiles.write(os.path.dirname(path), datafiles.HISTORY, backup), False)):
            n = self.start()
            n.terminate()
            datafiles.write(n.folder, datafiles.HISTORY, datafiles.history_bytes(["前の回の履歴"]))
            n = self.start(folder=n.folder)
            self.copy_three(n)
            time.sleep(1.0)
            self.assertEqual(n.terminate(signal.SIGKILL), -signal.SIGKILL)
            history = n.path(datafiles.HISTORY)
            after_kill(history)
            journal = os.stat(n.path(datafiles.JOURNAL)).st_mtime_ns
            os.utime(history, ns=(journal, journal))
            held = datafiles.read_bytes(history)
            again = self.start(folder=n.folder)
            said = RECOVERED if replayed else changed_aside
            wait_for(lambda: any(said in t for t in texts(self.d.a11y_dump())), what=f"the notice ({name})")
            self.assertTrue(self.d.a11y_press("push button", "OK"))
            if replayed:
                self.assertEqual(again.terminate(), 0)
                records = datafiles.history_records(again.path(datafiles.HISTORY))
                for text in ("壊れる前の一", "壊れる前の二", "壊れる前の三"):
                    self.assertIn(text, records, name)
            else:
                # Kept as it is until this run saves it; the journal's changes kept aside.
                self.assertEqual(datafiles.read_bytes(history), held, name)
                self.assertTrue([f for f in os.listdir(n.folder) if f.startswith("nurevo_journal_")], name)
                self.assertEqual(again.terminate(), 0)

    def test_a_kill_at_any_moment_of_the_exit_save_of_a_large_history_loses_no_copy(self):
        n = self.start()
        n.terminate()
        folder = n.folder
        # A history of several megabytes, so that the exit save takes long enough to be hit.
        datafiles.write(folder, datafiles.HISTORY,
                        datafiles.history_bytes([f"大きな履歴{i} " + "あ" * 500000 for i in range(16)]))
        datafiles.write(folder, datafiles.SETTINGS, datafiles.settings_bytes())
        rng = random.Random(19)
        copied = []
        # How long an exit save takes here, from a run that ends well; the kills fall within it.
        took = 0.0
        for round in range(7):
            n = self.start(folder=folder)
            n.open_main()
            text = f"終了の前のコピー{round}"
            self.d.copy(text)
            n.wait_title(text)
            copied.append(text)
            time.sleep(0.6)  # recorded in the journal
            began = time.monotonic()
            n.proc.send_signal(signal.SIGTERM)
            if round == 0:
                n.proc.wait(timeout=10)
                took = time.monotonic() - began
                continue
            time.sleep(rng.uniform(0.0, took))
            if n.alive():
                n.proc.send_signal(signal.SIGKILL)
            n.proc.wait(timeout=10)
        last = self.start(folder=folder)
        self.assertEqual(last.terminate(), 0)
        records = datafiles.history_records(last.path(datafiles.HISTORY))
        for text in copied:
            self.assertIn(text, records)
        self.assertIn("大きな履歴15 " + "あ" * 500000, records)

if __name__ == "__main__":
    unittest.main()
