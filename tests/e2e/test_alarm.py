"""The alarm clock, on a clock that starts shortly before the alarm minute."""

import tempfile
import unittest

import datafiles
from desktop import DesktopTest, at_time, nodes, texts, wait_for

TITLE = "^アラーム時間になりました！$"


class AlarmClock(DesktopTest):
    a11y = True

    def test_a_daily_alarm_rings_at_its_minute_and_is_answered(self):
        folder = tempfile.mkdtemp(dir=self.d.tmp, prefix="data-")
        alarms = (("07:01:00", 1),) + (("12:00:00", 0),) * 4
        datafiles.write(folder, datafiles.SETTINGS, datafiles.settings_bytes(alarms=alarms))
        n = self.start(folder=folder, env=at_time("2026-12-20 07:00:50"))
        n.open_main()
        clock = wait_for(lambda: [c for c in texts(self.d.a11y_dump(), "push button") if c.startswith("07:0")],
                         what="the clock button")
        self.assertEqual(clock, ["07:00 ♪ON"])
        # The check runs every 20 seconds: the minute is reached within 10 s, the next check within 30 s.
        wait_for(lambda: self.d.windows(TITLE), timeout=40, what="the alarm notification")
        tree = self.d.a11y_dump()
        label = next(t for t in texts(tree, "label") if t.startswith("【♪Nurevoよりお知らせ♪】"))
        self.assertTrue(label.endswith("アラーム設定時刻： 07:01"), label)
        # No sound file is set: the notification has the one answer of the beeps.
        self.assertTrue(nodes(tree, "push button", "了 解"))
        self.assertTrue(self.d.a11y_press("push button", "了 解"))
        wait_for(lambda: not self.d.windows(TITLE), what="the notification answered")
        self.assertTrue(n.alive())
        self.assertEqual(n.terminate(), 0)
        # A daily alarm stays set for the next day.
        lines = datafiles.read_text(n.path(datafiles.SETTINGS)).split("\r\n")
        self.assertEqual(lines[6:9:2], ["07:01:00", " 1 "])


if __name__ == "__main__":
    unittest.main()
