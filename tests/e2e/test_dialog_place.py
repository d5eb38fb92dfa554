"""A message box stands over the window that asked, wherever that window is, under a real window manager."""

import unittest

from desktop import SCREEN, DesktopTest, wait_for

TWIPS_PER_PIXEL = 15
B_END = (4020 + 577, 127)


class DialogPlace(DesktopTest):
    def test_the_exit_question_stands_over_the_main_window(self):
        n = self.start()
        main = n.open_main()
        for place in [(40, 560), (700, 80)]:
            with self.subTest(place=place):
                self.d.x(["xdotool", "windowmove", str(main), str(place[0]), str(place[1])])
                wait_for(lambda: abs(self.d.frame_place(main)[0] - place[0]) <= 1
                         and abs(self.d.frame_place(main)[1] - place[1]) <= 1, what="the main window moved")
                (mx, my, mw, mh), _ = self.d.geometry(main)
                self.d.click(mx + B_END[0] // TWIPS_PER_PIXEL, my + B_END[1] // TWIPS_PER_PIXEL, modifier="shift")
                box = wait_for(lambda: (self.d.windows("^Nurevo$") or [None])[0], what="the question")
                # Placed before it shows: the first geometry it has is the one to judge.
                wait_for(lambda: self.d.geometry(box)[0][2] > 50, what="the question shown")
                (bx, by, bw, bh), (left, right, top, bottom) = self.d.geometry(box)
                # The client centres of the two, to within the frame's own offset.
                self.assertLessEqual(abs((bx + bw // 2) - (mx + mw // 2)), left + right + 2, (place, bx, bw, mx, mw))
                self.assertLessEqual(abs((by + bh // 2) - (my + mh // 2)), top + bottom + 2, (place, by, bh, my, mh))
                # Whole on the screen.
                self.assertGreaterEqual(bx - left, 0)
                self.assertLessEqual(bx + bw + right, SCREEN[0])
                self.d.key("Escape")
                wait_for(lambda: not self.d.windows("^Nurevo$"), what="the question closed")
                # キャンセル hides the main window: bring it back for the next place.
                main = n.open_main()


if __name__ == "__main__":
    unittest.main()
