"""Installed as a user installs it, started from the menu entry's command."""

import configparser
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from desktop import APPID, BUILD, DesktopTest, wait_for


class Install(DesktopTest):
    tray = True

    def test_the_menu_entry_starts_nurevo_in_its_own_data_folder_with_the_help_text(self):
        prefix = tempfile.mkdtemp(dir=self.d.tmp, prefix="prefix-")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, capture_output=True,
                       timeout=120)
        entry = configparser.ConfigParser(interpolation=None)
        entry.read(os.path.join(prefix, "share", "applications", f"{APPID}.desktop"), encoding="utf-8")
        command = entry["Desktop Entry"]["Exec"]
        self.assertEqual(command, "nurevo-session")
        self.assertTrue(os.path.exists(os.path.join(prefix, "share", "nurevo", f"{APPID}.desktop")),
                        "an autostart entry to copy")

        home = os.path.join(self.d.tmp, "home")
        os.makedirs(home)
        env = dict(self.d.env, HOME=home, PATH=os.path.join(prefix, "bin") + os.pathsep + os.environ["PATH"])
        env.pop("XDG_DATA_HOME", None)
        started = subprocess.Popen([shutil.which(command, path=env["PATH"])], cwd="/", env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.d.procs.append(started)
        folder = os.path.join(home, ".local", "share", "nurevo")
        wait_for(lambda: os.path.exists(os.path.join(folder, "Read_Me.txt")), what="the data folder")
        # Resident once its icon is in the tray.
        wait_for(lambda: self.d.x(["xdotool", "search", "--classname", "nurevo"], check=False).strip(),
                 what="the tray icon")
        started.send_signal(signal.SIGTERM)
        self.assertEqual(started.wait(timeout=20), 0)
        for name in ("nurevo_BUTTON.txt", "nurevo_SET.ini", "nurevo_KAKO.txt"):
            self.assertTrue(os.path.exists(os.path.join(folder, name)), name)


if __name__ == "__main__":
    unittest.main()
