"""Every window as a screen reader reads it (AT-SPI): each control it reaches has a name."""

import re
import subprocess
import time
import unittest

from desktop import NUREVO, DesktopTest, centre, nodes, texts, wait_for

TWIPS_PER_PIXEL = 15
# Controls a reader stops at; labels, panels and list entries speak for themselves.
CONTROLS = {"push button", "toggle button", "check box", "radio button", "spin button", "text", "combo box", "list",
            "table", "slider", "page tab", "password text"}
# Places in the main window's client area, in twips, of the buttons that open the other windows.
B_ITIRAN = (2940 + 150, 120)
B_TIME = (5460 + 700, 600 + 150)
B_HIDUKE = (6900 + 120, 600 + 150)
B_SETTEI = (3720 + 120, 120)
B_HELP = (3465 + 120, 120)


def nameless(tree):
    """`role in window` of each showing control without a name."""
    found = []

    def visit(node, window):
        if node["role"] in ("dialog", "frame", "window") or (node["role"] == "filler" and window is None):
            window = node["name"]
        if node["role"] in CONTROLS and node.get("showing", True) and not node["name"].strip():
            found.append(f"{node['role']} in {window}")
        for child in node["children"]:
            visit(child, window)
    for app in tree:
        for top in app["children"]:
            visit(top, None)
    return found


def window_node(tree, title):
    """The top-level window of that title."""
    return next((w for app in tree for w in app["children"] if w["name"] == title), None)


class MainShown(DesktopTest):
    """The program with its main window shown."""
    a11y = True

    def setUp(self):
        super().setUp()
        self.n = self.start()
        self.n.open_main()
        tree = wait_for(lambda: (lambda t: t if self.main(t) else None)(self.d.a11y_dump()), what="the main window")
        self.origin = self.main(tree)["extents"][:2]

    def main(self, tree):
        return next((w for w in nodes(tree) if w["name"].endswith("Nurevo") and w["role"] != "application"), None)

    def press(self, place):
        x, y = self.origin
        self.d.click(x + place[0] // TWIPS_PER_PIXEL, y + place[1] // TWIPS_PER_PIXEL)

    def window(self, title):
        wait_for(lambda: self.d.windows("^" + re.escape(title) + "$"), what=f"the window {title} shown")
        return wait_for(lambda: (lambda t: t if window_node(t, title) else None)(self.d.a11y_dump()),
                        what=f"the window {title}")



class ScreenReader(MainShown):
    def test_every_control_of_every_window_has_a_name(self):
        tree = self.d.a11y_dump()
        self.assertEqual(nameless(tree), [], "the main window")
        buttons = {b["name"] for b in nodes([self.main(tree)], "push button")}
        for name in ["ヘルプ", "設定", "履歴一覧", "日付", "定型文ボタン 1 (空き)", "定型文ボタン 10 (空き)"]:
            self.assertIn(name, buttons)
        # The hover texts are the descriptions.
        described = {b["name"]: b["description"] for b in nodes([self.main(tree)], "push button")}
        self.assertEqual(described["ヘルプ"], "説明を表示します。")
        self.assertEqual(described["定型文ボタン 3 (空き)"], "3】 0文字 ：")

        self.press(B_ITIRAN)
        tree = self.window("履歴一覧")
        self.assertEqual(nameless([{"children": [window_node(tree, "履歴一覧")]}]), [], "履歴一覧")
        # The search field and its clear button show once searching starts.
        lists = wait_for(lambda: [n for n in nodes([window_node(self.d.a11y_dump(), "履歴一覧")], "list")
                                  if n.get("showing") and n.get("extents", [0, 0, 0, 0])[2] > 0], what="the list")
        self.d.click(*centre(lists[0]))
        self.d.key("ctrl+f")
        self.d.type("x")

        def searching():
            t = self.d.a11y_dump()
            w = window_node(t, "履歴一覧")
            return w if w and any(n.get("showing") for n in nodes([w], "text")) else None
        history = wait_for(searching, what="the search field")
        self.assertEqual(nameless([{"children": [history]}]), [], "履歴一覧 searching")
        self.assertTrue(nodes([history], "text", "履歴を検索"))
        self.d.key("Escape")
        self.press(B_TIME)
        tree = self.window("アラームのセット")
        alarm = window_node(tree, "アラームのセット")
        self.assertEqual(nameless([{"children": [alarm]}]), [], "アラームのセット")
        names = {c["name"] for c in nodes([alarm]) if c["role"] in CONTROLS}
        for name in ["アラーム 1 有効", "アラーム 1 時", "アラーム 5 分", "分後"]:
            self.assertIn(name, names)
        self.d.key("Escape")
        wait_for(lambda: not self.d.windows("^アラームのセット$"), what="the alarm dialog closed")
        # The date window and the modal dialogs, one at a time.
        for place, title in [(B_HIDUKE, "いろいろな様式日付"), (B_SETTEI, "Nurevoの設定"), (B_HELP, "　【Nurevo】　ヘルプ")]:
            self.press(place)
            tree = self.window(title)
            self.assertEqual(nameless([{"children": [window_node(tree, title)]}]), [], title)
            self.d.key("Escape")
            wait_for(lambda: not self.d.windows("^" + re.escape(title) + "$"), what=f"{title} closed")

    def walked(self, title):
        """The window of that title, once shown, checked for nameless controls; its control names."""
        tree = self.window(title)
        window = window_node(tree, title)
        self.assertEqual(nameless([{"children": [window]}]), [], title)
        return {c["name"] for c in nodes([window]) if c["role"] in CONTROLS}

    def closed(self, title):
        wait_for(lambda: not self.d.windows("^" + re.escape(title) + "$"), what=f"{title} closed")

    def test_the_editor_the_chooser_the_extra_settings_the_info_and_the_about_box_too(self):
        x, y = self.origin
        # The entry editor: Shift and a press on a snippet button.
        self.d.click(x + COMMAND_1[0] // TWIPS_PER_PIXEL, y + COMMAND_1[1] // TWIPS_PER_PIXEL, modifier="shift")
        self.assertIn("登録内容", self.walked("内容変更"))
        self.assertTrue(self.d.a11y_press("push button", "O　K"))
        self.closed("内容変更")
        # 拡張設定 and the about box: the tray menu from the keyboard.
        for entry, title, names in [("拡張設定(K)", "拡張設定", ["呼び出しキー", "ログイン時に起動"]),
                                    ("本ﾌﾟﾛｸﾞﾗﾑについて", "Nurevoについて", ["OK"])]:
            self.press(SETING_1)
            self.d.key("Menu")
            self.n.choose(wait_for(self.d.a11y_menu, timeout=15, what="the tray menu"), entry)
            shown = self.walked(title)
            for name in names:
                self.assertIn(name, shown, title)
            self.d.key("Escape")
            self.closed(title)
        # ボタンに登録: the last entry of the history list's menu, with an entry to register.
        self.d.copy("読み上げ")
        self.n.wait_title("読み上げ")
        self.press(B_ITIRAN)
        lists = wait_for(lambda: [n for n in nodes([window_node(self.d.a11y_dump(), "履歴一覧")], "list")
                                  if n.get("showing") and n.get("extents", [0, 0, 0, 0])[2] > 0], what="the list")
        # The top entry: its menu entries act on a selected entry only.
        lx, ly, lw, _ = lists[0]["extents"]
        self.d.click(lx + lw // 2, ly + 8)
        self.d.key("shift+F10")
        self.n.choose(wait_for(self.d.a11y_menu, timeout=15, what="the list's menu"), "ボタンに登録…")
        # Qt on Linux reads a combo box by the entry it shows (its label is a relation).
        self.walked("ボタンに登録")
        self.d.key("Escape")
        self.closed("ボタンに登録")
        # The info window: a press on Now.
        self.press(B_NOW)
        self.walked("Form1")
        self.d.key("Escape")
        self.closed("Form1")


SNIPPET_MENU = ["クリップボードへ", "現内容をボタンに登録", "ボタン内容消去", "編集"]
NOW_AGO_MENU = ["クリップボードへ", "削除", "", "編集"]
# Left and top of controls in the main window's client area, in twips, and a point inside each.
COMMAND_1 = (60 + 510, 360 + 150)
B_NOW = (5460 + 250, 120)
B_AGO = (5460 + 250, 240 + 150)
SETING_1 = (300, 120)


class KeyboardMenus(MainShown):
    """The Menu key and Shift+F10 open the menu a right press opens, on the control in focus."""

    def focus(self, place):
        # A press gives the focus; released away from the control it is no click.
        x, y = self.origin
        x, y = x + place[0] // TWIPS_PER_PIXEL, y + place[1] // TWIPS_PER_PIXEL
        self.d.x(["xdotool", "mousemove", str(x), str(y), "mousedown", "1", "mousemove", str(x), str(y + 200),
                  "mouseup", "1"])
        time.sleep(0.3)

    def menu(self, key):
        self.d.key(key)
        return [e["name"] for e in wait_for(self.d.a11y_menu, timeout=15, what=f"a menu after {key}")]

    def test_menu_key_and_shift_f10_on_the_main_window(self):
        cases = [(COMMAND_1, "Menu", SNIPPET_MENU), (COMMAND_1, "shift+F10", SNIPPET_MENU),
                 (B_NOW, "shift+F10", NOW_AGO_MENU), (B_AGO, "Menu", NOW_AGO_MENU)]
        for place, key, expected in cases:
            with self.subTest(place=place, key=key):
                self.focus(place)
                self.assertEqual(self.menu(key), expected)
                self.d.key("Escape")
                time.sleep(0.3)
        # A control without a menu of its own gives the tray menu, so that each entry has a key.
        self.focus(SETING_1)
        entries = self.menu("Menu")
        self.assertIn("拡張設定(K)", entries)
        self.assertIn("本ﾌﾟﾛｸﾞﾗﾑについて", entries)

    def test_shift_f10_on_the_history_list(self):
        self.press(B_ITIRAN)
        lists = wait_for(lambda: [n for n in nodes([window_node(self.d.a11y_dump(), "履歴一覧")], "list")
                                  if n.get("showing") and n.get("extents", [0, 0, 0, 0])[2] > 0], what="the list")
        self.d.click(*centre(lists[0]))
        entries = self.menu("shift+F10")
        self.assertIn("全て削除(Z)", entries)
        self.assertIn("ボタンに登録…", entries)


class KeyHint(DesktopTest):
    a11y = True

    def test_the_window_the_hotkey_brings_tells_its_keys_in_the_strip(self):
        n = self.start()
        r = subprocess.run([NUREVO, "--popup"], cwd=n.folder, env=self.d.env, timeout=30)
        self.assertEqual(r.returncode, 0)
        wait_for(n.main_window, what="the main window")
        labels = wait_for(lambda: [t for t in texts(self.d.a11y_dump(), "label") if "F1～F4：組" in t],
                          what="the keys in the strip")
        self.assertIn("Esc：隠す", labels[0])


if __name__ == "__main__":
    unittest.main()
