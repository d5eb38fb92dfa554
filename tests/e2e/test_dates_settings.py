"""The date stamps and the settings dialog, through the real windows."""

import unittest

import datafiles
from desktop import DesktopTest, at_time, centre, nodes, texts, wait_for

# Tuesday 5 January 2027: single-digit month and day tell the padded forms from the plain ones.
DATE_TEXTS = ["2027/01/05", "2027年01月05日", "27_01_05", "2027年1月5日", "令和9年01月05日", "R9年01月05日",
              "令和9年1月5日", "R9年1月5日", "火曜日", "令和９年１月５日", "２０２７年０１月０５日", "270105"]
LIMIT_MESSAGE = "クリップボードの履歴保存回数は、最小５回～最大９９回までに設定してください。"


def button(tree, name):
    return centre(nodes(tree, "push button", name)[0])


class DateStamps(DesktopTest):
    a11y = True

    def test_at_sign_then_a_date_button_puts_that_date_on_the_clipboard(self):
        n = self.start(env=at_time("2027-01-05 09:05:00"))
        n.open_main()
        self.d.click(*button(self.d.a11y_dump(), "日付"))
        wait_for(lambda: self.d.windows("^いろいろな様式日付$"), what="the date window")
        tree = wait_for(lambda: (lambda t: t if "270105" in texts(t, "push button") else None)(self.d.a11y_dump()),
                        what="the date buttons")
        shown = texts(tree, "push button")
        self.assertEqual(shown[shown.index("キャンセル") + 1:][:12], DATE_TEXTS)
        self.d.click(*button(tree, "令和９年１月５日"))
        wait_for(lambda: self.d.paste() == "令和９年１月５日", what="the date on the clipboard")
        wait_for(lambda: not self.d.windows("^いろいろな様式日付$"), what="the date window hidden")
        n.wait_title("令和９年１月５日")


class SettingsDialog(DesktopTest):
    a11y = True

    def limit_box(self, tree):
        window = next(w for w in nodes(tree) if w["name"] == "Nurevoの設定")
        return nodes([window], "text")[0]

    def type_limit(self, text):
        self.d.click(*centre(self.limit_box(self.d.a11y_dump())))
        self.d.key("End", "BackSpace", "BackSpace")
        self.d.type(text)
        wait_for(lambda: self.limit_box(self.d.a11y_dump()).get("text") == text, what="the typed limit")

    def test_a_limit_below_5_is_refused_and_10_is_taken(self):
        n = self.start()
        n.open_main()
        self.d.click(*button(self.d.a11y_dump(), "設定"))
        wait_for(lambda: self.d.windows("^Nurevoの設定$"), what="the settings dialog")
        self.type_limit("4")
        self.d.click(*button(self.d.a11y_dump(), "設定の更新"))
        wait_for(lambda: nodes(self.d.a11y_dump(), "label", LIMIT_MESSAGE), what="the limit message")
        self.assertTrue(self.d.a11y_press("push button", "OK"))
        wait_for(lambda: not nodes(self.d.a11y_dump(), "label", LIMIT_MESSAGE), what="the message answered")
        self.assertTrue(self.d.windows("^Nurevoの設定$"), "the dialog stays open")
        self.type_limit("10")
        self.d.click(*button(self.d.a11y_dump(), "設定の更新"))
        wait_for(lambda: not self.d.windows("^Nurevoの設定$"), what="the settings dialog hidden")
        self.assertFalse(nodes(self.d.a11y_dump(), "label", LIMIT_MESSAGE))
        self.assertEqual(n.terminate(), 0)
        self.assertEqual(datafiles.read_text(n.path(datafiles.SETTINGS)).split("\r\n")[37], '"10"')


if __name__ == "__main__":
    unittest.main()
