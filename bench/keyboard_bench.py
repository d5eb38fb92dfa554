"""Whole-process figures of the way in from the keyboard, on a private X server.

hotkey -> shown   from the Ctrl+Alt+V press (XTEST) to the main window being
                  mapped, over 20 presses, each followed by Esc
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from desktop import BUILD, Desktop, Nurevo, wait_for  # noqa: E402
from peer_bench import percentile  # noqa: E402

HOTKEYTIME = os.path.abspath(os.path.join(BUILD, "hotkeytime"))


def main():
    d = Desktop()
    try:
        n = Nurevo(d)
        n.tray_icon()
        # Shown once by the key, so that the window exists to be watched.
        window = n.hotkey()
        d.key("Escape")
        wait_for(lambda: n.main_window() is None, what="the main window to hide")
        time.sleep(1)
        out = subprocess.run([HOTKEYTIME, "--window", str(window), "--count", "20"], env=d.env,
                             capture_output=True, text=True, timeout=300).stdout.split()
        values = [float(v) for v in out if v != "miss"]
        rows = [
            ("hotkey -> main window shown p50", "%.1f ms" % percentile(values, 50)),
            ("hotkey -> main window shown p95", "%.1f ms" % percentile(values, 95)),
            ("presses shown of 20", "%d" % len(values)),
        ]
        width = max(len(r[0]) for r in rows)
        print("| measure | Nurevo |")
        print("|---|---|")
        for name, value in rows:
            print(f"| {name:<{width}} | {value} |")
        n.terminate()
    finally:
        d.close()


if __name__ == "__main__":
    main()
