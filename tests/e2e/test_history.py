"""The history window and the Now/Ago controls, through the real windows."""

import time
import unittest

from desktop import DesktopTest, centre, nodes, texts, wait_for


def three_copies_then_the_list(test):
    """The program after three copies, its history window asked for with the ↓ button."""
    n = test.start()
    n.open_main()
    # One copy at a time, as a user copies: the watch compares what the clipboard holds when it looks.
    for text in ("一番目", "二番目", "三番目"):
        test.d.copy(text)
        n.wait_title(text)
    test.d.click(*centre(nodes(test.d.a11y_dump(), "push button", "履歴一覧")[0]))
    return n


class HistoryWindow(DesktopTest):
    a11y = True

    def test_double_click_puts_a_past_text_back_without_a_duplicate(self):
        n = three_copies_then_the_list(self)
        items = wait_for(lambda: [i for i in nodes(self.d.a11y_dump(), "list item") if i.get("showing")],
                         what="the history list")
        self.assertEqual([i["name"] for i in items[:3]], ["三番目", "二番目", "一番目"])
        target = next(i for i in items if i["name"] == "一番目")
        x, y = centre(target)
        self.d.x(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1"])
        wait_for(lambda: self.d.paste() == "一番目", what="the entry on the clipboard")
        n.wait_title("一番目")
        time.sleep(0.5)
        shown = [i["name"] for i in nodes(self.d.a11y_dump(), "list item") if i.get("showing")]
        self.assertEqual(shown[:3], ["一番目", "三番目", "二番目"])
        self.assertEqual(shown.count("一番目"), 1)
        self.assertEqual(len(shown), len(items))

    def test_ago_swaps_the_current_and_previous_texts(self):
        n = self.start()
        n.open_main()
        self.d.copy("前のテキスト")
        n.wait_title("前のテキスト")
        self.d.copy("今のテキスト")
        n.wait_title("今のテキスト")
        self.assertTrue(self.d.a11y_press("push button", "Ago"))
        wait_for(lambda: self.d.paste() == "前のテキスト", what="the previous text on the clipboard")
        n.wait_title("前のテキスト")
        labels = texts(self.d.a11y_dump(), "label")
        self.assertIn("前のテキスト", labels)
        self.assertIn("今のテキスト", labels)


class HistoryFocus(DesktopTest):
    """Where the keys go in the history window, read as a screen reader reads it."""

    a11y = True

    def open_history(self):
        n = three_copies_then_the_list(self)
        wait_for(lambda: self.d.windows("^履歴一覧$"), what="the history window")
        wait_for(lambda: self.status().endswith("0番目選択"), what="entry 0 selected")
        return n

    def status(self):
        return next((t for t in texts(self.d.a11y_dump(), "label") if t.endswith("番目選択")), "")

    def selected(self):
        """The entry selected in the list, and whether the list holds the keyboard focus."""
        tree = self.d.a11y_dump()
        items = [i for i in nodes(tree, "list item") if i.get("selected")]
        return (items[0]["name"] if items else None), any(i.get("focused") for i in nodes(tree, "list"))

    def test_the_arrow_keys_move_the_list_as_soon_as_it_opens(self):
        self.open_history()
        wait_for(lambda: self.selected() == ("三番目", True), what="the focus in the list")
        self.d.key("Down")
        wait_for(lambda: self.selected() == ("二番目", True), what="the arrow key in the list")

    def test_after_an_edit_the_keys_go_to_the_history_window_again(self):
        self.open_history()
        entry = next(i for i in nodes(self.d.a11y_dump(), "list item") if i["name"] == "二番目")
        self.d.click(*centre(entry))
        wait_for(lambda: self.status().endswith("1番目選択"), what="entry 1 selected")
        self.assertTrue(self.d.a11y_press("push button", "編集"))
        wait_for(lambda: self.d.windows("^内容変更$"), what="the editor")
        self.d.key("ctrl+End")
        self.d.type("!")
        self.assertTrue(self.d.a11y_press("push button", "O\u3000K"))
        wait_for(lambda: not self.d.windows("^内容変更$"), what="the editor to close")
        wait_for(lambda: "二番目!" in [i["name"] for i in nodes(self.d.a11y_dump(), "list item")],
                 what="the edited entry")
        # The arrows move the history list again, and Esc closes the window.
        self.d.key("Down")
        wait_for(lambda: self.selected() == ("一番目", True), what="the arrow key in the list")
        self.d.key("Escape")
        wait_for(lambda: not self.d.windows("^履歴一覧$"), what="Esc to close the history window")


if __name__ == "__main__":
    unittest.main()
