"""The way in from the keyboard: the hotkey and `nurevo --popup` bring the palette to the pointer, its keys
choose, paste-back types into the window the user came from, and the history window searches as one types."""

import os
import subprocess
import tempfile
import time
import unittest

import datafiles
from desktop import BUILD, NUREVO, DesktopTest, Nurevo, centre, nodes, texts, wait_for

PASTETARGET = os.path.abspath(os.path.join(BUILD, "pastetarget"))
KEYGRAB = os.path.abspath(os.path.join(BUILD, "keygrab"))
EXTRA = "nurevo_EXTRA.ini"


def snippets():
    s = {(1, b): f"一組目の{b}番" for b in range(1, 11)}
    s.update({(2, b): f"二組目の{b}番" for b in range(1, 11)})
    return s


class KeyboardTest(DesktopTest):
    def start_with(self, extra=None, **kw):
        folder = tempfile.mkdtemp(dir=self.d.tmp, prefix="data-")
        datafiles.write(folder, datafiles.PALETTE, datafiles.palette_bytes(snippets()))
        if extra is not None:
            with open(os.path.join(folder, EXTRA), "wb") as f:
                f.write(extra.encode("cp932"))
        return self.start(folder=folder, **kw)

    def geometry(self, wid):
        out = self.d.x(["xdotool", "getwindowgeometry", "--shell", str(wid)], check=False)
        v = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])

    def active(self):
        out = self.d.x(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out else None

    def shown_at_pointer(self, n, pointer, inside=True):
        window = wait_for(n.main_window, what="the main window")
        x, y, w, h = self.geometry(window)
        if inside:
            self.assertTrue(x <= pointer[0] < x + w and y <= pointer[1] < y + h, (x, y, w, h, pointer))
        wait_for(lambda: self.active() == window, what="the main window to have the focus")
        return window

    def hotkey(self, n, pointer=(500, 600), inside=True):
        self.d.move(*pointer)
        n.hotkey()
        return self.shown_at_pointer(n, pointer, inside)

    def wait_title(self, text):
        """The main window's title, shown or hidden, follows the clipboard."""
        want = '"' + text + '"  …  Nurevo'
        wait_for(lambda: any(self.d.title(w) == want for w in self.d.windows("Nurevo$", visible=False)),
                 what=f"title {want!r}")

    def gone(self, n):
        wait_for(lambda: n.main_window() is None, what="the main window to hide")


class Hotkey(KeyboardTest):
    def test_the_key_brings_the_palette_and_digits_and_f_keys_choose(self):
        n = self.start_with()
        self.hotkey(n)
        self.d.key("1")
        wait_for(lambda: self.d.paste() == "一組目の1番", what="snippet 1 on the clipboard")
        self.gone(n)
        # Near the screen's corners the whole window, frame and title bar included, stays on the screen.
        for corner in ((2, 2), (1270, 1015)):
            window = self.hotkey(n, corner, inside=False)
            (x, y, w, h), (left, right, top, bottom) = self.d.geometry(window)
            self.assertGreater(top, 0)
            self.assertGreaterEqual(x - left, 0, corner)
            self.assertGreaterEqual(y - top, 0, corner)
            self.assertLessEqual(x + w + right, 1280, corner)
            self.assertLessEqual(y + h + bottom, 1024, corner)
            if corner == (2, 2):
                self.d.key("Escape")
                self.gone(n)
        self.d.key("F2", "3")
        wait_for(lambda: self.d.paste() == "二組目の3番", what="snippet 3 of set 2 on the clipboard")
        self.gone(n)
        self.hotkey(n)
        self.d.key("Escape")
        self.gone(n)
        self.assertTrue(n.alive())

    def test_popup_from_a_shell_does_what_the_key_does(self):
        n = self.start_with()
        pointer = (300, 400)
        self.d.move(*pointer)
        opened = os.path.join(self.d.tmp, "popup-files.txt")
        r = subprocess.run(["strace", "-f", "-qq", "-e", "trace=openat", "-o", opened, NUREVO, "--popup"],
                           cwd=n.folder, env=self.d.env, timeout=30)
        self.assertEqual(r.returncode, 0)
        self.shown_at_pointer(n, pointer)
        # The start that only wakes the running copy sets up no translations and no fonts.
        files = open(opened).read()
        self.assertNotIn(".qm", files)
        self.assertNotIn("/fontconfig/", files)
        self.d.key("0")
        wait_for(lambda: self.d.paste() == "一組目の10番", what="snippet 10 on the clipboard")
        self.gone(n)

    def test_popup_wakes_the_running_copy_without_a_display_of_its_own(self):
        # The waking start opens no display: with none it can reach, the running
        # copy still brings up its palette, and the start ends well.
        n = self.start_with()
        pointer = (700, 300)
        self.d.move(*pointer)
        for display in (None, ":99999"):
            env = dict(self.d.env)
            env.pop("DISPLAY", None)
            if display:
                env["DISPLAY"] = display
            r = subprocess.run([NUREVO, "--popup"], cwd=n.folder, env=env, timeout=30, capture_output=True)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.shown_at_pointer(n, pointer)
            self.d.key("Escape")
            self.gone(n)

    def test_popup_with_none_running_starts_the_program_with_its_palette_up(self):
        folder = tempfile.mkdtemp(dir=self.d.tmp, prefix="data-")
        datafiles.write(folder, datafiles.PALETTE, datafiles.palette_bytes(snippets()))
        pointer = (400, 500)
        self.d.move(*pointer)
        n = Nurevo(self.d, folder=folder, wrap=["sh", "-c", 'exec "$0" --popup'])
        n.tray_icon()
        self.shown_at_pointer(n, pointer)
        self.d.key("3")
        wait_for(lambda: self.d.paste() == "一組目の3番", what="snippet 3 on the clipboard")
        self.gone(n)
        self.assertTrue(n.alive(), "it stays resident")

    def test_a_key_held_by_another_program_is_reported_and_the_program_runs_on(self):
        grab = subprocess.Popen([KEYGRAB], env=self.d.env, stdout=subprocess.PIPE, start_new_session=True)
        self.d.procs.append(grab)
        self.assertEqual(grab.stdout.readline().strip(), b"ready")
        n = self.start_with()
        wait_for(lambda: self.d.windows("^Nurevo$"), what="the message about the key")
        # The box waits for nobody: the clipboard is still recorded while it is open.
        n.open_main()
        self.d.copy("まだ動いている")
        self.wait_title("まだ動いている")
        self.assertTrue(n.alive())


class PasteBack(KeyboardTest):
    def paste_into_target(self, env=None):
        e = dict(self.d.env)
        e.update(env or {})
        target = subprocess.Popen([PASTETARGET], env=e, stdout=subprocess.PIPE, start_new_session=True)
        self.d.procs.append(target)
        self.assertEqual(target.stdout.readline().strip(), b"ready")
        window = wait_for(lambda: self.d.windows("^pastetarget$"), what="the text field's window")[0]
        self.d.x(["xdotool", "windowactivate", "--sync", str(window)])
        n = self.start_with(extra="[Nurevo拡張設定]\r\nHotKey=Ctrl+Alt+V\r\nPasteBack=1\r\nPasteKey=Auto\r\n")
        self.hotkey(n)
        self.d.key("2")
        self.gone(n)
        lines = []
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            line = target.stdout.readline().decode("utf-8").rstrip("\n")
            lines.append(line)
            if line == "text 一組目の2番":
                break
        self.assertIn("text 一組目の2番", lines)
        wait_for(lambda: self.active() == window, what="the focus back on the text field")
        return lines

    def test_the_choice_is_pasted_with_ctrl_v_into_the_window_the_user_came_from(self):
        self.assertIn("key Ctrl+V", self.paste_into_target())

    def test_a_terminal_gets_shift_insert(self):
        self.assertIn("key Shift+Insert", self.paste_into_target({"RESOURCE_NAME": "xterm"}))
        self.assertEqual(self.d.x(["xclip", "-selection", "primary", "-o"], check=False), "一組目の2番")


class Search(KeyboardTest):
    a11y = True

    def test_typing_in_the_history_window_finds_and_a_double_click_takes_the_found_entry(self):
        n = self.start_with()
        # Shown once, the window has a title to read while hidden.
        self.hotkey(n)
        self.d.key("Escape")
        self.gone(n)
        for text in ("りんごの話", "ＢＡＮＡＮＡジュース", "みかんの話"):
            self.d.copy(text)
            self.wait_title(text)
        self.hotkey(n)
        self.d.key("Down")
        items = wait_for(lambda: [i for i in nodes(self.d.a11y_dump(), "list item") if i.get("showing")],
                         what="the history list")
        self.assertEqual(items[0]["name"], "みかんの話")
        self.d.type("banana")
        found = wait_for(lambda: [i for i in nodes(self.d.a11y_dump(), "list item") if i.get("showing")]
                         if len([i for i in nodes(self.d.a11y_dump(), "list item") if i.get("showing")]) == 1
                         else None, what="the search to narrow the list")
        self.assertEqual(found[0]["name"], "ＢＡＮＡＮＡジュース")
        x, y = centre(found[0])
        self.d.x(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1"])
        wait_for(lambda: self.d.paste() == "ＢＡＮＡＮＡジュース", what="the found entry on the clipboard")
        self.wait_title("ＢＡＮＡＮＡジュース")


class NoTray(KeyboardTest):
    """A desktop that shows no tray icons (GNOME without its AppIndicator extension)."""
    tray = False
    a11y = True

    def test_the_window_shows_with_a_notice_and_a_tray_that_comes_later_takes_the_icon(self):
        n = self.start_with()
        wait_for(n.main_window, timeout=15, what="the main window of a start without a tray")
        wait_for(lambda: any("タスクトレイ（通知領域）がない" in t for t in texts(self.d.a11y_dump())),
                 timeout=15, what="the notice on how to reach the window")
        self.assertTrue(self.d.a11y_press("push button", "OK"))
        # The window hidden, the hotkey brings it back.
        self.hotkey(n, inside=False)
        self.d.key("Escape")
        self.gone(n)
        self.d._spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                       "--width", "200", "--height", "24", "--SetDockType", "true"])
        x, y = n.tray_icon()
        self.d.click(x, y, 1)
        wait_for(n.main_window, what="the main window from the late tray's icon")
        self.assertTrue(n.alive())


if __name__ == "__main__":
    unittest.main()
