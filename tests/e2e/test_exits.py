"""Ending the program: what it leaves in the user's folder."""

import os
import tempfile
import unittest

import datafiles
from desktop import DesktopTest, at_time, nodes, wait_for

QUESTION = ("【変更を保存せず終了】\n\nこの作業により、起動開始からの設定やボタンの内容変更を保存しないで、終了します。\n"
            "よろしいですか？")

SNIPPETS = {
    (1, 1): "お世話になっております。",
    (1, 2): "(^_^)",
    (1, 3): "よろしくお願いいたします。\r\n山田",
    (1, 5): "末尾に改行がある定型文\r\n",
    (2, 1): "ｶﾀｶﾅ半角と　全角空白",
    (3, 10): "〒100-0001 東京都千代田区",
    (4, 10): "最後のボタン",
}
RECORDS = ["一番古い履歴", "二行の\r\n履歴", "", "ＵＲＬ https://example.org/?a=1&b=2", "最新の履歴"]
SETTINGS = dict(main=(1500, 4500), history=(6000, 3000),
                alarms=(("07:30:00", 1), ("12:00:00", 0), ("18:45:00", 1), ("12:00:00", 0), ("23:59:00", 0)),
                wave="/HOME/USER/SOUNDS/CHIME.WAV", limit="30", right=1, option="1", no_hide=1)


class Exits(DesktopTest):
    a11y = True

    def user_folder(self):
        """A folder holding the three files as an earlier run left them."""
        folder = tempfile.mkdtemp(dir=self.d.tmp, prefix="data-")
        datafiles.write(folder, datafiles.PALETTE, datafiles.palette_bytes(SNIPPETS))
        datafiles.write(folder, datafiles.SETTINGS, datafiles.settings_bytes(**SETTINGS))
        datafiles.write(folder, datafiles.HISTORY, datafiles.history_bytes(RECORDS))
        return folder

    def start_at_ten(self, folder=None):
        # A fixed time of day, so that none of the alarm rows rings during the case.
        return self.start(folder=folder, env=at_time("2026-12-20 10:15:00"))

    def test_quitting_from_the_tray_menu_writes_the_three_files(self):
        n = self.start_at_ten()
        n.open_main()
        self.d.copy("終了前にコピーした文")
        n.wait_title("終了前にコピーした文")
        n.choose(n.tray_menu(), "常駐解除 (Z)")
        self.assertEqual(n.proc.wait(timeout=10), 0)
        self.assertEqual(datafiles.read_bytes(n.path(datafiles.PALETTE)), datafiles.palette_bytes({}))
        self.assertEqual(datafiles.history_records(n.path(datafiles.HISTORY)), ["", "終了前にコピーした文"])
        lines = datafiles.read_text(n.path(datafiles.SETTINGS)).split("\r\n")
        self.assertEqual(len(lines), 47)  # 46 lines, each ending in CR LF
        self.assertEqual(lines[0], "-------Nurevo設定ファイル----------")
        self.assertEqual(lines[37], '"50"')

    def test_quitting_without_saving_leaves_the_folder_as_it_was(self):
        folder = self.user_folder()
        before = datafiles.snapshot(folder)
        n = self.start_at_ten(folder)
        self.d.copy("保存されないはずのテキスト")
        n.choose(n.tray_menu(), "変更を保存せず常駐解除")
        wait_for(lambda: nodes(self.d.a11y_dump(), "label", QUESTION), what="the question")
        self.assertTrue(self.d.a11y_press("push button", "OK"))
        self.assertEqual(n.proc.wait(timeout=10), 0)
        self.assertEqual(datafiles.snapshot(folder), before)

    def test_quitting_without_saving_in_a_new_folder_creates_no_file(self):
        n = self.start_at_ten()
        n.choose(n.tray_menu(), "変更を保存せず常駐解除")
        wait_for(lambda: nodes(self.d.a11y_dump(), "label", QUESTION), what="the question")
        self.assertTrue(self.d.a11y_press("push button", "OK"))
        self.assertEqual(n.proc.wait(timeout=10), 0)
        self.assertEqual(os.listdir(n.folder), [])

    def test_logging_out_gives_back_the_files_with_the_start_up_text_on_top(self):
        folder = self.user_folder()
        before = datafiles.snapshot(folder)
        self.d.copy("起動時のクリップボード")
        n = self.start_at_ten(folder)
        self.assertEqual(n.terminate(), 0)
        after = datafiles.snapshot(folder)
        self.assertEqual(sorted(after), sorted(before))
        self.assertEqual(after[datafiles.PALETTE], before[datafiles.PALETTE])
        self.assertEqual(after[datafiles.SETTINGS], before[datafiles.SETTINGS])
        self.assertEqual(datafiles.history_records(n.path(datafiles.HISTORY)), RECORDS + ["起動時のクリップボード"])
        self.assertEqual(after[datafiles.HISTORY], datafiles.history_bytes(RECORDS + ["起動時のクリップボード"]))


if __name__ == "__main__":
    unittest.main()
