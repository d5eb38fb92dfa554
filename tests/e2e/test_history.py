"""The history window and the Now/Ago controls, through the real windows."""

import time
import unittest

from desktop import DesktopTest, centre, nodes, texts, wait_for


class HistoryWindow(DesktopTest):
    a11y = True

    def test_double_click_puts_a_past_text_back_without_a_duplicate(self):
        n = self.start()
        n.open_main()
        # One copy at a time, as a user copies: the watch compares what the clipboard holds when it looks.
        for text in ("一番目", "二番目", "三番目"):
            self.d.copy(text)
            n.wait_title(text)
        self.d.click(*centre(nodes(self.d.a11y_dump(), "push button", "↓")[0]))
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


if __name__ == "__main__":
    unittest.main()
