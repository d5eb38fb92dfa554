"""The alarm notification's place, from one alarm to the next, on a clock that
starts shortly before the first one."""

import tempfile
import time
import unittest

import datafiles
from desktop import DesktopTest, at_time, texts, wait_for

TITLE = "^アラーム時間になりました！$"


class NotificationPlace(DesktopTest):
    a11y = True

    def test_every_notification_stands_at_its_designed_place(self):
        # Three alarms a minute apart, each answered with a click while the main window is open.
        folder = tempfile.mkdtemp(dir=self.d.tmp, prefix="data-")
        alarms = (("07:05:00", 1), ("07:06:00", 1), ("07:07:00", 1), ("12:00:00", 0), ("12:00:00", 0))
        datafiles.write(folder, datafiles.SETTINGS, datafiles.settings_bytes(alarms=alarms))
        n = self.start(folder=folder, env=at_time("2026-12-20 07:04:58"))
        n.open_main()
        places = []
        for minute in ("07:05", "07:06", "07:07"):
            w = wait_for(lambda: self.d.windows(TITLE), timeout=80, what=f"the notification of {minute}")[0]
            label = wait_for(lambda: [t for t in texts(self.d.a11y_dump(), "label") if t.endswith(minute)],
                             what=f"the text of {minute}")
            self.assertTrue(label)
            time.sleep(1.0)  # the window manager has framed and placed it
            places.append(self.d.frame_place(w))
            (x, y, _, _), _ = self.d.geometry(w)
            # Command1 at 1020, 1800 (1500 x 435 twips) in the client area.
            self.d.click(x + (1020 + 750) // 15, y + (1800 + 217) // 15)
            wait_for(lambda: not self.d.windows(TITLE), what=f"the notification of {minute} answered")
        # Designed at 3285, 3510 twips: 219, 234 pixels.
        self.assertEqual(places, [(219, 234)] * 3)
        self.assertTrue(n.alive())


if __name__ == "__main__":
    unittest.main()
