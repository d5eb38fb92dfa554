"""The clipboard watch and the tray, driven as a user drives them."""

import os
import signal
import struct
import subprocess
import time
import unittest
import zlib

from desktop import DesktopTest, wait_for

SEPARATOR = "*+#$%!+-=ago_Divide"


def read_text_file(path):
    data = open(path, "rb").read()
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8")
    return data.decode("cp932")


def history_records(path):
    """The records of a history file, oldest first."""
    lines = read_text_file(path).split("\r\n")[1:]
    records, collected = [], []
    for line in lines:
        if SEPARATOR in line:
            records.append("\r\n".join(collected))
            collected = []
        else:
            collected.append(line)
    return records


def tiny_png(path):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"\x00\xff\x00\x00"
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) \
        + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)
    return path


# The centre of the Ago button (b_Aao, 5460, 240, 495 x 255 twips) in the client area.
AGO = ((5460 + 247) // 15, (240 + 127) // 15)


class ClipboardWatch(DesktopTest):
    def test_copies_by_another_program_are_recorded_in_order_and_a_repeat_is_not(self):
        n = self.start()
        n.open_main()
        for text in ("最初のテキスト", "second", "second", "三番目\r\nの二行"):
            self.d.copy(text)
            n.wait_title(text)
        self.assertEqual(n.terminate(), 0)
        records = history_records(n.path("nurevo_KAKO.txt"))
        self.assertEqual(records[-3:], ["最初のテキスト", "second", "三番目\r\nの二行"])
        self.assertEqual(len(records), 4)  # the empty start-up text below them

    def test_a_large_and_a_japanese_text_keep_their_title_and_come_back_whole_through_ago(self):
        n = self.start()
        main = n.open_main()
        large = "\r\n".join(f"line {i} of a large copied log" for i in range(100000))  # about 3 MiB
        # Surrogate pairs on the title's 28th character and the tip's 20th.
        japanese = "日本語の文字が十九文字ある行ですよね。𠮷の後ろ七文字だ𠮷続き、そして終わり"
        path = os.path.join(self.d.tmp, "large.txt")
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(large)
        # Served in large INCR steps, as a real program does; xclip's small ones
        # can outlast the one-second read bound on a loaded machine.
        self.d.offer("--text-file", path)
        n.wait_title(large[:28])
        self.d.copy(japanese)
        n.wait_title(japanese[:28])
        (x, y, _, _), _ = self.d.geometry(main)
        for text in (large, japanese):
            self.d.click(x + AGO[0], y + AGO[1])
            n.wait_title(text[:28])
            wait_for(lambda: self.d.paste() == text, what="the Ago text on the clipboard, whole")
        self.assertEqual(n.terminate(), 0)
        records = history_records(n.path("nurevo_KAKO.txt"))
        self.assertEqual(records[-2:], [large, japanese])

    def test_a_picture_records_the_empty_text(self):
        n = self.start()
        n.open_main()
        self.d.copy("before the picture")
        n.wait_title("before the picture")
        self.d.offer("--png", tiny_png(os.path.join(self.d.tmp, "dot.png")))
        n.wait_title("")

    def test_text_stays_pasteable_after_its_source_exits_and_nothing_new_is_recorded(self):
        n = self.start()
        n.open_main()
        source = self.d.copy("コピー元が終了しても残る")
        n.wait_title("コピー元が終了しても残る")
        source.kill()
        source.wait()
        wait_for(lambda: self.d.paste() == "コピー元が終了しても残る", what="the text put back")
        time.sleep(0.5)
        n.wait_title("コピー元が終了しても残る")
        self.assertEqual(n.terminate(), 0)
        records = history_records(n.path("nurevo_KAKO.txt"))
        self.assertEqual(records.count("コピー元が終了しても残る"), 1)

    def test_a_password_managers_secret_is_neither_recorded_nor_put_back(self):
        n = self.start()
        n.open_main()
        self.d.copy("ordinary text")
        n.wait_title("ordinary text")
        manager = self.d.offer("--text", "hunter2-パスワード", "--secret")
        time.sleep(1.0)
        window = n.main_window()
        self.assertNotIn("hunter2", self.d.title(window))
        # The password manager clears the clipboard by going away.
        manager.kill()
        manager.wait()
        time.sleep(1.0)
        self.assertNotEqual(self.d.paste(), "hunter2-パスワード")
        self.assertNotIn("hunter2", self.d.title(n.main_window()))
        self.assertEqual(n.terminate(), 0)
        self.assertNotIn("hunter2", read_text_file(n.path("nurevo_KAKO.txt")))

    def test_an_owner_that_never_answers_does_not_freeze_the_program(self):
        n = self.start()
        n.open_main()
        self.d.copy("before the silent owner")
        n.wait_title("before the silent owner")
        self.d.offer("--text", "never delivered", "--silent")
        # Qt's own read would hang for 15 s; ours gives up after one second,
        # so the next copy is recorded well before that.
        time.sleep(0.2)
        self.d.copy("after the silent owner")
        n.wait_title("after the silent owner", timeout=8)
        self.assertTrue(n.alive())


class Tray(DesktopTest):
    def test_left_press_on_the_tray_icon_opens_the_main_window(self):
        n = self.start()
        self.assertIsNone(n.main_window(), "the program starts hidden")
        window = n.open_main()
        self.assertTrue(self.d.title(window).endswith("  …  Nurevo"))

    def test_a_second_start_in_the_same_folder_ends_and_brings_the_first_up(self):
        n = self.start()
        self.assertIsNone(n.main_window())
        second = subprocess.run([n.proc.args[0]], cwd=n.folder, env=self.d.env, timeout=20,
                                capture_output=True)
        self.assertEqual(second.returncode, 0)
        wait_for(n.main_window, what="the first copy's main window")
        self.assertTrue(n.alive())


if __name__ == "__main__":
    unittest.main()
