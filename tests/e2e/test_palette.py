"""The tray icon, its menu and the snippet palette, driven as a user drives them."""

import tempfile
import time
import unittest

import datafiles
from desktop import DesktopTest, centre, nodes, texts, wait_for

TWIPS_PER_PIXEL = 15
# Left and top of Command(1..10) in the main window's client area, in twips; each is 1020 x 300.
SNIPPET_PLACES = [(60 + 1020 * (i % 5), 360 if i < 5 else 660) for i in range(10)]

TRAY_MENU = ["開く  （Q)", "過去の履歴を表示(R)", "", "常駐解除 (Z)", "設定　(W)", "拡張設定(K)", "", "変更を保存せず常駐解除", "",
             "本ﾌﾟﾛｸﾞﾗﾑについて"]


def set_snippets(s):
    return {(s, b): f"組{s}の{b}番目の定型文" for b in range(1, 11)}


def snippet_place(tree, i):
    """The centre of Command(i) on the screen, from the main window's client origin."""
    window = next(w for w in nodes(tree) if w["name"].endswith("Nurevo") and w["role"] != "application")
    x, y = window["extents"][:2]
    left, top = SNIPPET_PLACES[i - 1]
    return x + (left + 510) // TWIPS_PER_PIXEL, y + (top + 150) // TWIPS_PER_PIXEL


def captions(tree):
    return texts(tree, "push button")


def caption(text):
    return text[:8]


class PaletteTest(DesktopTest):
    a11y = True

    def start_in_folder(self, settings=None, palette=None):
        folder = tempfile.mkdtemp(dir=self.d.tmp, prefix="data-")
        if settings is not None:
            datafiles.write(folder, datafiles.SETTINGS, settings)
        if palette is not None:
            datafiles.write(folder, datafiles.PALETTE, palette)
        return self.start(folder=folder)


class TrayIcon(PaletteTest):
    def test_left_press_with_always_in_front_opens_the_main_window_on_top(self):
        n = self.start_in_folder(settings=datafiles.settings_bytes(temae=1))
        window = n.open_main()
        wait_for(lambda: self.d.on_top(window), what="the main window kept on top")

    def test_right_press_opens_the_tray_menu_and_not_the_main_window(self):
        n = self.start()
        entries = n.tray_menu()
        self.assertEqual([e["name"] for e in entries], TRAY_MENU)
        self.assertIsNone(n.main_window())


def font_caches(pid):
    """The font configuration's caches the process has mapped: they come with the font database."""
    return [line for line in open(f"/proc/{pid}/maps") if "/fontconfig/" in line]


class StartUpWeight(DesktopTest):
    def test_the_font_database_loads_with_the_first_window_not_before_the_tray_icon(self):
        n = self.start()
        # Whatever runs just after the icon (the keyboard's set-up) has run by now.
        time.sleep(1)
        self.assertEqual(font_caches(n.proc.pid), [])
        n.open_main()
        wait_for(lambda: font_caches(n.proc.pid), what="the fonts loaded for the main window")


class SnippetPalette(PaletteTest):
    def setUp(self):
        super().setUp()
        snippets = {**set_snippets(1), **set_snippets(2)}
        snippets[(1, 1)] = "お世話になっております。"
        self.n = self.start_in_folder(palette=datafiles.palette_bytes(snippets))
        self.n.open_main()
        self.tree = wait_for(lambda: (lambda t: t if caption("お世話になっております。") in captions(t) else None)(
            self.d.a11y_dump()), what="set 1 on the snippet buttons")

    def test_clicking_a_snippet_puts_it_on_the_clipboard(self):
        self.d.click(*snippet_place(self.tree, 1))
        wait_for(lambda: self.d.paste() == "お世話になっております。", what="the snippet on the clipboard")
        self.n.wait_title("お世話になっております。")

    def test_ctrl_click_registers_the_clipboard_text_on_the_button(self):
        self.d.copy("登録したい長めのテキストです")
        self.n.wait_title("登録したい長めのテキストです")
        self.d.click(*snippet_place(self.tree, 7), modifier="ctrl")
        wait_for(lambda: caption("登録したい長めのテキストです") in captions(self.d.a11y_dump()), what="the caption of button 7")
        self.assertNotIn(caption("組1の7番目の定型文"), captions(self.d.a11y_dump()))
        # The click that follows the press puts the registered text back, as the only owner's.
        wait_for(lambda: self.d.paste() == "登録したい長めのテキストです", what="the registered text pasteable")
        self.d.copy("別のテキスト")
        self.d.click(*snippet_place(self.tree, 7))
        wait_for(lambda: self.d.paste() == "登録したい長めのテキストです", what="the new snippet on the clipboard")

    def test_moving_onto_set_2_shows_set_2s_snippets(self):
        self.assertIn(caption("組1の2番目の定型文"), captions(self.tree))
        self.d.move(*centre(nodes(self.tree, "push button", "（２）")[0]))
        tree = wait_for(lambda: (lambda t: t if caption("組2の2番目の定型文") in captions(t) else None)(self.d.a11y_dump()),
                        what="set 2 on the snippet buttons")
        self.assertEqual([c for c in captions(tree) if c.startswith("組")],
                         [caption(f"組2の{b}番目の定型文") for b in range(1, 11)])
        self.d.click(*snippet_place(tree, 10))
        wait_for(lambda: self.d.paste() == "組2の10番目の定型文", what="set 2's snippet on the clipboard")



class FirstPlace(PaletteTest):
    """Where the main window stands before a settings file has placed it."""

    # The designed outer size, 7365 x 1695 twips, centred on the 1280 x 1024 screen.
    CENTRE = (394, 455)
    SAVED = [" 5910 ", " 6825 "]

    def saved_main_place(self, n):
        self.assertEqual(n.terminate(), 0)
        return datafiles.read_text(n.path(datafiles.SETTINGS)).split("\r\n")[2:5:2]

    def test_without_settings_it_opens_centred_and_is_saved_there(self):
        n = self.start_in_folder()
        window = n.open_main()
        time.sleep(0.5)  # the window manager has framed it
        self.assertEqual(self.d.frame_place(window), self.CENTRE)
        self.assertEqual(self.saved_main_place(n), self.SAVED)

    def test_a_main_window_never_shown_is_saved_centred(self):
        n = self.start_in_folder()
        self.assertEqual(self.saved_main_place(n), self.SAVED)

    def test_a_settings_file_that_ends_early_leaves_it_centred(self):
        # Ten lines: the file ends before line 32, which places the windows.
        short = b"\r\n".join(datafiles.settings_bytes().split(b"\r\n")[:10]) + b"\r\n"
        n = self.start_in_folder(settings=short)
        window = n.open_main()
        time.sleep(0.5)
        self.assertEqual(self.d.frame_place(window), self.CENTRE)



class WindowManager(PaletteTest):
    def test_the_main_window_does_not_stay_maximized(self):
        n = self.start_in_folder()
        window = n.open_main()
        time.sleep(0.5)
        (_, _, width, height), _ = self.d.geometry(window)
        # openbox maximizes on a double-click on the title bar.
        x, y = self.d.frame_place(window)
        self.d.x(["xdotool", "mousemove", str(x + width // 2), str(y + 8), "click", "--repeat", "2", "--delay",
                  "80", "1"])
        time.sleep(1.5)
        self.assertNotIn("MAXIMIZED", self.d.x(["xprop", "-id", str(window), "_NET_WM_STATE"], check=False))
        self.assertEqual(self.d.geometry(window)[0][2:], (width, height))


if __name__ == "__main__":
    unittest.main()
