"""The Debian package, unpacked into a scratch root and used as a user uses it:
started from its menu entry, asked for --help and --version, and told to start
at login from 拡張設定."""

import configparser
import os
import shlex
import shutil
import signal
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import datafiles
from desktop import APPID, BUILD, DesktopTest, Nurevo, nodes, wait_for


class Installed(Nurevo):
    """The program as the package's menu entry starts it."""

    def __init__(self, desktop, argv, env):
        self.d = desktop
        self.folder = os.path.join(env["HOME"], ".local", "share", "nurevo")
        log = open(os.path.join(desktop.tmp, "nurevo.log"), "ab")
        desktop.files.append(log)
        self.proc = subprocess.Popen(argv, cwd="/", env=env, stdout=log, stderr=log, start_new_session=True)
        desktop.procs.append(self.proc)


def desktop_entry(path):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    return entry["Desktop Entry"]


class Package(DesktopTest):
    a11y = True

    def setUp(self):
        for tool in ("cpack", "dpkg-deb", "desktop-file-validate", "appstreamcli"):
            if not shutil.which(tool):
                self.skipTest(f"{tool} is not installed")
        super().setUp()
        # The binaries the build made, packed as `make deb` packs them, in a folder of the test's own.
        out = tempfile.mkdtemp(dir=self.d.tmp, prefix="package-")
        subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out],
                       check=True, capture_output=True, timeout=120)
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        self.assertEqual(len(debs), 1, debs)
        self.deb = os.path.join(out, debs[0])
        self.root = os.path.join(self.d.tmp, "root")
        subprocess.run(["dpkg-deb", "-x", self.deb, self.root], check=True, timeout=60)
        self.version = subprocess.run(["dpkg-deb", "-f", self.deb, "Version"], check=True, capture_output=True,
                                      text=True, timeout=30).stdout.strip()
        self.bin = os.path.join(self.root, "usr", "bin")
        self.home = os.path.join(self.d.tmp, "home")
        os.makedirs(self.home)

    def run_cli(self, args, lang):
        """The installed nurevo with `args`, off any display, in an empty folder."""
        folder = tempfile.mkdtemp(dir=self.d.tmp, prefix="cwd-")
        env = {"PATH": os.environ["PATH"], "HOME": self.home}
        env.update(lang)
        r = subprocess.run([os.path.join(self.bin, "nurevo")] + args, cwd=folder, env=env, capture_output=True,
                           text=True, timeout=5)
        self.assertEqual(os.listdir(folder), [], "nothing written where it ran")
        return r

    def test_holds_what_an_installation_needs_and_answers_on_the_command_line(self):
        share = os.path.join(self.root, "usr", "share")
        for path in ("bin/nurevo", "bin/nurevo-session", f"share/applications/{APPID}.desktop",
                     "share/icons/hicolor/scalable/apps/nurevo.svg", "share/icons/hicolor/48x48/apps/nurevo.png",
                     "share/icons/hicolor/256x256/apps/nurevo.png", "share/nurevo/Read_Me.txt",
                     "share/man/man1/nurevo.1.gz", "share/man/ja/man1/nurevo.1.gz",
                     "share/doc/nurevo/copyright", "share/doc/nurevo/changelog.gz"):
            self.assertTrue(os.path.exists(os.path.join(self.root, "usr", path)), path)
        subprocess.run(["desktop-file-validate", os.path.join(share, "applications", f"{APPID}.desktop")],
                       check=True, timeout=30)
        metainfo = [os.path.join(share, "metainfo", f) for f in os.listdir(os.path.join(share, "metainfo"))]
        self.assertEqual(len(metainfo), 1)
        subprocess.run(["appstreamcli", "validate", "--no-net", metainfo[0]], check=True, capture_output=True,
                       timeout=30)
        with open(metainfo[0], encoding="utf-8") as f:
            self.assertIn(f'<release version="{self.version}"', f.read())
        # One id for the software centre, the menu and the desktop portal, which takes a
        # program's id from a scope named after a reverse-DNS desktop id only.
        component = ElementTree.parse(metainfo[0]).getroot()
        self.assertEqual(component.findtext("id"), APPID)
        self.assertRegex(APPID, r"^[A-Za-z_][\w-]*(\.[A-Za-z_][\w-]*){2,}$")
        self.assertEqual(os.path.basename(metainfo[0]), f"{APPID}.metainfo.xml")
        self.assertEqual([(e.get("type"), e.text) for e in component.findall("launchable")],
                         [("desktop-id", f"{APPID}.desktop")])
        self.assertEqual(os.listdir(os.path.join(share, "applications")), [f"{APPID}.desktop"])
        self.assertEqual(os.listdir(os.path.join(share, "nurevo")).count(f"{APPID}.desktop"), 1,
                         "the autostart entry to copy, under the same id")

        english, japanese = {"LC_ALL": "C.UTF-8"}, {"LANG": "ja_JP.UTF-8"}
        for lang, usage in ((english, "Usage: nurevo"), (japanese, "使い方: nurevo")):
            for option in ("--help", "-h"):
                r = self.run_cli([option], lang)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(r.stdout.startswith(usage), r.stdout)
                self.assertIn("--popup", r.stdout)
            r = self.run_cli(["--version"], lang)
            self.assertEqual((r.returncode, r.stdout), (0, f"Nurevo {self.version}\n"))
        r = self.run_cli(["--frobnicate"], english)
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stdout, "")
        self.assertIn("unknown option: --frobnicate", r.stderr)
        r = self.run_cli(["--frobnicate"], japanese)
        self.assertIn("不明なオプションです: --frobnicate", r.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.home, ".local")), "no data folder made")

    def test_the_menu_entry_starts_it_and_its_check_box_adds_and_removes_the_login_start(self):
        command = shlex.split(desktop_entry(os.path.join(self.root, "usr", "share", "applications",
                                                         f"{APPID}.desktop"))["Exec"])
        env = dict(self.d.env, HOME=self.home, PATH=self.bin + os.pathsep + os.environ["PATH"])
        for key in ("XDG_DATA_HOME", "XDG_CONFIG_HOME"):
            env.pop(key, None)
        n = Installed(self.d, [shutil.which(command[0], path=env["PATH"])] + command[1:], env)
        n.open_main()
        self.d.copy("入れたとおりに動くか")
        n.wait_title("入れたとおりに動くか")

        autostart = os.path.join(self.home, ".config", "autostart", f"{APPID}.desktop")
        for turn_on in (True, False):
            n.choose(n.tray_menu(), "拡張設定(K)")
            wait_for(lambda: nodes(self.d.a11y_dump(), "check box", "ログイン時に起動"), what="the check box")
            self.assertEqual(os.path.exists(autostart), not turn_on)
            self.assertTrue(self.d.a11y_press("check box", "ログイン時に起動"))
            self.assertTrue(self.d.a11y_press("push button", "Ｏ\u3000Ｋ"))
            wait_for(lambda: os.path.exists(autostart) == turn_on, what="the autostart entry")
            if turn_on:
                subprocess.run(["desktop-file-validate", autostart], check=True, timeout=30)
                self.assertEqual(shlex.split(desktop_entry(autostart)["Exec"]),
                                 [os.path.join(self.bin, "nurevo-session")])
            wait_for(lambda: not nodes(self.d.a11y_dump(), "check box", "ログイン時に起動"),
                     what="拡張設定 to close")

        n.proc.send_signal(signal.SIGTERM)
        self.assertEqual(n.proc.wait(timeout=20), 0)
        history = os.path.join(n.folder, "nurevo_KAKO.txt")
        self.assertIn("入れたとおりに動くか", datafiles.history_records(history))
        self.assertTrue(os.path.exists(os.path.join(n.folder, "Read_Me.txt")), "the help text beside the data")


if __name__ == "__main__":
    unittest.main()
