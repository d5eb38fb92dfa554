"""What the data-safety work costs the running program, on a private X server:

- a small copy with a 300 MB history: the longest UI stall (_NET_WM_PING every
  10 ms from a process of its own) over five small copies 1.5 s apart, and the
  bytes the program wrote meanwhile (/proc/PID/io wchar: the recovery journal);
- memory after six copies of 100 MB, as bytes per text byte (RssAnon);
- putting a text back (the Ago button, which keeps the owner's other formats)
  while another program's clipboard lists 30 formats it never serves: the
  longest UI stall, and how long until the text is on the clipboard;
- memory held for another program's 20 MB picture beside its text (the formats
  kept for a text set over it), and after a plain text replaced it (RssAnon).

NUREVO_BUILD points at the build to measure (build by default); BENCH_HISTORY_MB
and BENCH_COPY_MB scale the histories down on a small machine.
"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from peer_bench import Pinger, copies, memory  # noqa: E402
from desktop import Desktop, Nurevo, wait_for  # noqa: E402

HISTORY_MB = int(os.environ.get("BENCH_HISTORY_MB", "300"))
COPY_MB = int(os.environ.get("BENCH_COPY_MB", "100"))
SEPARATOR = "*+#$%!+-=ago_Divide"
# The centre of the Ago button (b_Aao) in the main window's client area: twips, 15 a pixel.
AGO = ((5460 + 247) // 15, (240 + 127) // 15)


def history_file(folder, megabytes, records=30):
    """`records` texts of Japanese and ASCII lines, `megabytes` in all, as CP932."""
    line = ("履歴の行 0123456789 abcdefghij " * 3 + "\r\n").encode("cp932")
    record = line * max(1, megabytes * 1024 * 1024 // records // len(line))
    head = '"Nurevo\u3000過去のクリップ内容\u3000byTobimaru"\r\n'.encode("cp932")
    with open(os.path.join(folder, "nurevo_KAKO.txt"), "wb") as f:
        f.write(head)
        for _ in range(records):
            f.write(record + (SEPARATOR + "\r\n").encode())


def wchar(pid):
    for line in open(f"/proc/{pid}/io"):
        if line.startswith("wchar:"):
            return int(line.split()[1])
    return 0


def open_program(d, folder=None):
    """The program with its main window open; a large history takes a while to read."""
    n = Nurevo(d, folder)
    n.tray_icon(timeout=120)
    return n, n.open_main()


def small_copies_with_a_large_history():
    d = Desktop()
    try:
        folder = tempfile.mkdtemp(dir=d.tmp, prefix="data-")
        history_file(folder, HISTORY_MB)
        p, main = open_program(d, folder)
        time.sleep(3)
        pinger = Pinger(d, main)
        before = wchar(p.proc.pid)
        time.sleep(0.3)
        got, missed = copies(d, ["--window", str(main)], 5, size=1024, fill="mixed", spacing_ms=1500,
                             timeout_ms=30000)
        time.sleep(4)
        stall = pinger.stop()
        written = wchar(p.proc.pid) - before
        p.terminate(timeout=120)
        return {"stall": stall, "written": written / 5, "missed": missed}
    finally:
        d.close()


def memory_after_large_copies():
    d = Desktop()
    try:
        p, main = open_program(d)
        time.sleep(2)
        got, missed = copies(d, ["--window", str(main)], 6, size=COPY_MB * 1024 * 1024, interval_ms=2000,
                             timeout_ms=120000)
        time.sleep(8)
        m = memory(p.proc.pid)
        p.terminate(timeout=120)
        return {"anon": m["anon"], "rss": m["rss"], "per_byte": m["anon"] / (6 * COPY_MB), "seen": len(got)}
    finally:
        d.close()


def unserved_formats():
    d = Desktop()
    try:
        p, main = open_program(d)
        d.copy("前の文字")
        p.wait_title("前の文字", timeout=30)
        png = os.path.join(d.tmp, "p.png")
        with open(png, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + bytes(range(256)))
        d.offer("--text", "持ち主", "--png", png, "--unserved", "30")
        p.wait_title("持ち主", timeout=30)
        (x, y, _, _), _ = d.geometry(main)
        pinger = Pinger(d, main)
        time.sleep(0.3)
        start = time.monotonic()
        d.click(x + AGO[0], y + AGO[1])
        wait_for(lambda: d.paste() == "前の文字", timeout=120, interval=0.01, what="the Ago text")
        took = (time.monotonic() - start) * 1000
        time.sleep(0.5)
        stall = pinger.stop()
        p.terminate(timeout=120)
        return {"stall": stall, "took": took}
    finally:
        d.close()


def formats_kept(megabytes=20):
    d = Desktop()
    try:
        p, main = open_program(d)
        d.copy("前の文字")
        p.wait_title("前の文字", timeout=30)
        time.sleep(2)
        before = memory(p.proc.pid)["anon"]
        png = os.path.join(d.tmp, "big.png")
        with open(png, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + os.urandom(megabytes * 1024 * 1024))
        d.offer("--text", "絵と文字", "--png", png)
        p.wait_title("絵と文字", timeout=30)
        time.sleep(3)
        held = memory(p.proc.pid)["anon"]
        d.copy("後の文字")
        p.wait_title("後の文字", timeout=30)
        time.sleep(2)
        after = memory(p.proc.pid)["anon"]
        p.terminate(timeout=120)
        return {"held": held - before, "after": after - before}
    finally:
        d.close()


def main():
    a = small_copies_with_a_large_history()
    print(f"small copy, {HISTORY_MB} MB history: longest UI stall {a['stall']:.0f} ms, "
          f"written per copy {a['written'] / 1e6:.1f} MB, missed {a['missed']}")
    b = memory_after_large_copies()
    print(f"six {COPY_MB} MB copies ({b['seen']} seen): RssAnon {b['anon']:.0f} MiB, RSS {b['rss']:.0f} MiB, "
          f"{b['per_byte']:.2f} bytes per text byte")
    c = unserved_formats()
    print(f"Ago over an owner with 30 unserved formats: on the clipboard after {c['took']:.0f} ms, "
          f"longest UI stall {c['stall']:.0f} ms")
    k = formats_kept()
    print(f"another program's 20 MB picture beside its text: RssAnon +{k['held']:.1f} MiB while it owns the "
          f"clipboard, +{k['after']:.1f} MiB once a plain text replaced it")


if __name__ == "__main__":
    main()
