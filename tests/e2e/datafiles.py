"""The three data files in the exact forms the program reads and writes
(CP932, CR LF), for fixtures a user's folder would hold and for reading back
what the program wrote."""

import os
import re
import socket

PALETTE = "nurevo_BUTTON.txt"
SETTINGS = "nurevo_SET.ini"
HISTORY = "nurevo_KAKO.txt"


def machine_name():
    """The host as this machine's own files in a data folder carry it."""
    return re.sub(r"[^A-Za-z0-9_-]", "_", socket.gethostname())[:64] or "host"


# The journal and the lock of this machine; older versions named them alike on every machine.
JOURNAL = f"nurevo_{machine_name()}_journal.dat"
LOCK = f"nurevo_{machine_name()}.lock"
LEGACY_JOURNAL = "nurevo_journal.dat"

PALETTE_MARKER = "*+#$%!+-=Button"
HISTORY_SEPARATOR = "*+#$%!+-=ago_Divide"
SUPPORT_PAGE = "https://www.example.jp/nurevo/"
SUPPORT_MAIL = "nurevo-support@example.jp"


def encode(lines):
    return "".join(line + "\r\n" for line in lines).encode("cp932")


def palette_bytes(snippets):
    """`snippets` maps (set, button) to a text; every other entry is empty."""
    lines = ["////////  Nurevo by Tobimaru  ///////"]
    for s in range(1, 5):
        for b in range(1, 11):
            lines += snippets.get((s, b), "").split("\r\n")
            lines.append(f"{PALETTE_MARKER}{s:02d}_{b:02d}")
    lines += ["////////        End of FILE     //////////", "Support:" + SUPPORT_PAGE]
    return encode(lines)


def history_bytes(records):
    """`records` oldest first, as the file holds them."""
    lines = ['"Nurevo\u3000過去のクリップ内容\u3000byTobimaru"']
    for text in records:
        lines += text.split("\r\n")
        lines.append(HISTORY_SEPARATOR)
    return encode(lines)


def number(v):
    return f" {v} " if v >= 0 else f"-{-v} "


def settings_bytes(main=(1500, 4500), history=(6000, 3000), alarms=(("12:00:00", 0),) * 5, wave="",
                   temae=0, no_scr_save=0, limit="50", right=0, option="2", no_hide=0, icon_mess=0):
    """The 46 lines; positions in twips, `alarms` five (time text, check) rows."""
    lines = ["-------Nurevo設定ファイル----------",
             "メインフォームのＸ位置", number(main[0]),
             "メインフォームのＹ位置", number(main[1])]
    for n, (time, check) in enumerate(alarms, start=1):
        lines += [f"アラーム時間（ {n} ）番", time, "アラーム有功か？", number(check)]
    lines += ["アラーム用ＷＡＶＥファイルのフルパス名", wave,
              f"サポート：({SUPPORT_MAIL}）",
              "履歴フォームのＸ位置", number(history[0]),
              "履歴フォームのＹ位置", number(history[1])]

    def quoted(text):
        return f'"{text}"'
    lines += [quoted("メインウインドウを常に手前に表示"), str(temae),
              quoted("終了時に画面位置を記憶しない"), str(no_scr_save),
              quoted("クリップボード履歴の保存回数"), quoted(limit),
              quoted("ボタン上で右ｸﾘｯｸ時→登録内容をクリップボードへ"), str(right),
              quoted("ボタンの内容表示"), quoted(option),
              quoted("ﾒｲﾝﾌｫｰﾑを閉じても履歴一覧は閉じない"), str(no_hide),
              quoted("常駐ｱｲｺﾝのﾒｯｾｰｼﾞに現ｸﾘｯﾌﾟ内容表示の反映をしない"), str(icon_mess)]
    assert len(lines) == 46
    return encode(lines)


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read_text(path):
    data = read_bytes(path)
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8")
    return data.decode("cp932")


def history_records(path):
    """The records of a history file, oldest first."""
    records, collected = [], []
    for line in read_text(path).split("\r\n")[1:]:
        if HISTORY_SEPARATOR in line:
            records.append("\r\n".join(collected))
            collected = []
        else:
            collected.append(line)
    return records


def snapshot(folder):
    """Every file of the folder with its bytes."""
    return {name: read_bytes(os.path.join(folder, name)) for name in sorted(os.listdir(folder))}
