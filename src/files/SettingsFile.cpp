/*
 * Turns the settings state into a fixed sequence of text lines and back. One table, built by
 * layout(), gives each line its place, its writer and, where the value matters, its reader;
 * format() and readAll() both walk it, so the two directions keep the same order. load() fetches
 * the bytes and read() applies each value straight to the caller's state as it goes, without
 * rollback, while save() sends format()'s text the other way. isWhole() runs the same reader over
 * throwaway state, so a check and a real load share their rules.
 */
#include "files/SettingsFile.h"

#include "core/Maker.h"
#include "core/Number.h"
#include "core/AlarmRows.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "core/Text.h"
#include "files/SafeFile.h"
#include "files/TextFile.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTime>

#include <functional>
#include <vector>

namespace settingsfile {

namespace {

const QString Title = QStringLiteral("-------Nurevo設定ファイル----------");
const QString MainXLabel = QStringLiteral("メインフォームのＸ位置");
const QString MainYLabel = QStringLiteral("メインフォームのＹ位置");
const QString AlarmOnLabel = QStringLiteral("アラーム有功か？");
const QString WaveLabel = QStringLiteral("アラーム用ＷＡＶＥファイルのフルパス名");
const QString ItiranXLabel = QStringLiteral("履歴フォームのＸ位置");
const QString ItiranYLabel = QStringLiteral("履歴フォームのＹ位置");
const QString TemaeLabel = QStringLiteral("メインウインドウを常に手前に表示");
const QString ScrSaveLabel = QStringLiteral("終了時に画面位置を記憶しない");
const QString RirekiLabel = QStringLiteral("クリップボード履歴の保存回数");
const QString RightLabel = QStringLiteral("ボタン上で右ｸﾘｯｸ時→登録内容をクリップボードへ");
const QString OptionLabel = QStringLiteral("ボタンの内容表示");
const QString NoHideLabel = QStringLiteral("ﾒｲﾝﾌｫｰﾑを閉じても履歴一覧は閉じない");
const QString IconLabel = QStringLiteral("常駐ｱｲｺﾝのﾒｯｾｰｼﾞに現ｸﾘｯﾌﾟ内容表示の反映をしない");

QString alarmLabel(int n)
{
    return QStringLiteral("アラーム時間（ %1 ）番").arg(n);
}

QString supportLine()
{
    return QStringLiteral("サポート：(") + maker::mailAddress() + QStringLiteral("）");
}

// Step 2 and 3 of a position: the window's own, the value read at start when
// it is minimized (or not there), the centred one when the user asked for it.
double position(const WindowPlace& place, bool horizontal, int readValue, int screen, bool centred)
{
    // Centring comes before the minimized test, so a minimized window is centred too. Dividing by
    // 2.0 keeps a half: a screen of 1001 and a window of 500 give 250.5.
    if (centred && place.present) {
        const int outer = horizontal ? place.outerWidth : place.outerHeight;
        return (screen - outer) / 2.0;
    }
    if (!place.present || place.minimized) {
        return readValue;
    }
    return horizontal ? place.left : place.top;
}

// Holds one value at a time: line() or field() takes the next one, and value(), integer() and
// checkBox() look at that same one until the next is taken.
class Reader
{
public:
    explicit Reader(const QString& text)
        : m_lines(text)
    {
    }
    bool line() { return m_lines.readLine(&m_value); }
    bool field() { return m_lines.readField(&m_value); }
    const QString& value() const { return m_value; }
    bool integer(int* out) const { return number::toInt(number::value(m_value), out); }
    // A check box takes 0, 1 or 2; anything else is a fault.
    bool checkBox(int* out) const
    {
        // Parsed into a local first, so a value such as 3 is refused without touching the caller's
        // field.
        int v = 0;
        if (!integer(&v) || v < 0 || v > 2) {
            return false;
        }
        *out = v;
        return true;
    }

private:
    textfile::LineReader m_lines;
    QString m_value;
};

// One line of the file. The writer writes `write`; the reader takes the line
// (a value in write form as a field) and applies it with `read`, where a false
// return is a fault. Lines without `read` are read and passed over.
struct Line
{
    bool field = false;
    std::function<QString(const Source&, const Windows&)> write;
    std::function<bool(const Reader&, const Target&, const Effects&)> read;
};

// The 46 lines in their order: both the reader and the writer walk this.
std::vector<Line> layout()
{
    // The order of the calls below is the file format: a line added or moved shifts all that
    // follow. The count is 1 title, 4 for the main window, 5 × 4 for the alarms, 2 for the sound,
    // 1 support line and 4 for the history window, which makes 32, then 7 label and value pairs,
    // which makes 46.
    std::vector<Line> lines;
    // No `read` is given, so a label only has to be there; its text is not compared when reading.
    // The text is captured by value because the lambda outlives this call.
    auto fixed = [&lines](const QString& text) { lines.push_back({false, [text](const Source&, const Windows&) { return text; }, {}}); };
    auto label = [&lines](const QString& text) {
        // Written in write form but read as a plain line, since the text is passed over anyway.
        lines.push_back({false, [text](const Source&, const Windows&) { return textfile::writeText(text); }, {}});
    };
    auto printed = [&lines](auto write, auto read) { lines.push_back({false, write, read}); };
    auto written = [&lines](auto write, auto read) { lines.push_back({true, write, read}); };
    auto centred = [](const Source& s) { return Settings::checked(s.settings.NO_Scr_Save_CHK); };
    // The member pointer lets one pair of lambdas serve each check box option: the first of the
    // pair writes the field, the second reads it.
    auto checkBox = [](int Settings::*field) {
        return std::make_pair([field](const Source& s, const Windows&) { return QString::number(s.settings.*field); },
                              [field](const Reader& r, const Target& s, const Effects&) {
                                  return r.checkBox(&(s.settings.*field));
                              });
    };

    fixed(Title);
    fixed(MainXLabel);
    // The stored MainX is only the fallback for a window that is absent or minimized. Reading
    // stores the number without moving anything; the move waits for the last coordinate below.
    printed(
        [centred](const Source& s, const Windows& w) {
            return textfile::printNumber(position(w.main, true, s.windows.MainX, w.screenWidth, centred(s)));
        },
        [](const Reader& r, const Target& s, const Effects&) { return r.integer(&s.windows.MainX); });
    fixed(MainYLabel);
    printed(
        [centred](const Source& s, const Windows& w) {
            return textfile::printNumber(position(w.main, false, s.windows.MainY, w.screenHeight, centred(s)));
        },
        [](const Reader& r, const Target& s, const Effects&) { return r.integer(&s.windows.MainY); });
    // Rows count from 1 here, in the labels and in the arrays alike.
    for (int n = 1; n <= 5; ++n) {
        fixed(alarmLabel(n));
        printed([n](const Source& s, const Windows&) { return s.alarm.AlarmTime[n]; },
                [n](const Reader& r, const Target& s, const Effects&) {
                    // The text is kept as it was read, even when it is no time of day: "7:05"
                    // stays so while the boxes get 07 and 05, and "25:00" stays while they get 12
                    // and 00. Only an empty line is replaced.
                    s.alarm.AlarmTime[n] = r.value().isEmpty() ? QStringLiteral("12:00") : r.value();
                    const auto [hour, minute] = hourAndMinute(s.alarm.AlarmTime[n]);
                    s.rows.Text1[n] = hour;
                    s.rows.Text2[n] = minute;
                    return true;
                });
        fixed(AlarmOnLabel);
        printed([n](const Source& s, const Windows&) { return textfile::printNumber(s.rows.Check1[n]); },
                [n](const Reader& r, const Target& s, const Effects&) {
                    if (!r.checkBox(&s.rows.Check1[n])) {
                        return false;
                    }
                    // One row that is not 0 is enough to raise AlarmOn, and 2 counts as well.
                    // Nothing in this reader lowers it, so its value before the read matters when
                    // all five rows are 0.
                    if (s.rows.Check1[n] != 0) {
                        s.alarm.AlarmOn = true;
                    }
                    return true;
                });
    }
    fixed(WaveLabel);
    printed([](const Source& s, const Windows&) { return s.rows.wav_NAME; },
            [](const Reader& r, const Target& s, const Effects&) {
                s.rows.wav_NAME = r.value();
                return true;
            });
    fixed(supportLine());
    fixed(ItiranXLabel);
    printed(
        [centred](const Source& s, const Windows& w) {
            return textfile::printNumber(position(w.history, true, s.history.ItiranX, w.screenWidth, centred(s)));
        },
        [](const Reader& r, const Target& s, const Effects&) { return r.integer(&s.history.ItiranX); });
    fixed(ItiranYLabel);
    printed(
        [centred](const Source& s, const Windows& w) {
            return textfile::printNumber(position(w.history, false, s.history.ItiranY, w.screenHeight, centred(s)));
        },
        [](const Reader& r, const Target& s, const Effects& effects) {
            // This is the last of the four coordinates, so a fault up to here moves neither
            // window, while one further down does not undo the move. The callbacks may be empty,
            // hence the tests.
            if (!r.integer(&s.history.ItiranY)) {
                return false;
            }
            // Both places are known now.
            if (effects.moveMain) {
                effects.moveMain(s.windows.MainX, s.windows.MainY);
            }
            if (effects.moveHistory) {
                effects.moveHistory(s.history.ItiranX, s.history.ItiranY);
            }
            return true;
        });
    label(TemaeLabel);
    const auto temae = checkBox(&Settings::W_temae_CHK);
    written(temae.first, temae.second);
    label(ScrSaveLabel);
    const auto scrSave = checkBox(&Settings::NO_Scr_Save_CHK);
    written(scrSave.first, scrSave.second);
    label(RirekiLabel);
    written([](const Source& s, const Windows&) { return textfile::writeText(s.settings.rireki_MAX); },
            [](const Reader& r, const Target& s, const Effects&) {
                // A negative limit becomes 0. The conversion to int comes before either store, so
                // a number out of range leaves both the option text and RirekiMax as they were.
                const double limit = qMax(0.0, number::value(r.value()));
                int rounded = 0;
                if (!number::toInt(limit, &rounded)) {
                    return false;
                }
                s.settings.rireki_MAX = textfile::plainNumber(limit);
                s.history.RirekiMax = rounded;
                return true;
            });
    label(RightLabel);
    const auto right = checkBox(&Settings::Right_CHK);
    written(right.first, right.second);
    label(OptionLabel);
    written(
        [](const Source& s, const Windows&) {
            return textfile::writeText(s.settings.Option1 ? QStringLiteral("1") : QStringLiteral("2"));
        },
        [](const Reader& r, const Target& s, const Effects& effects) {
            // Only 1 selects Option1; 2, 0 or 7 all clear it, and none of them is a fault, unlike
            // in the check box lines. The flag is set before the callback, which can then rely on
            // it.
            s.settings.Option1 = number::value(r.value()) == 1;
            if (effects.applyMainHeight) {
                effects.applyMainHeight();
            }
            return true;
        });
    label(NoHideLabel);
    const auto noHide = checkBox(&Settings::NoHideRIREKI_CHK);
    written(noHide.first, noHide.second);
    label(IconLabel);
    const auto icon = checkBox(&Settings::icon_MESS_CHK);
    written(icon.first, icon.second);
    return lines;
}

bool readAll(Reader& r, const Target& s, const Effects& effects)
{
    // Stops at the first missing line or refused value. Lines beyond the last one in the table are
    // never looked at.
    for (const Line& line : layout()) {
        if (!(line.field ? r.field() : r.line())) {
            return false;
        }
        if (line.read && !line.read(r, s, effects)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::pair<QString, QString> hourAndMinute(const QString& time)
{
    // Anchored at both ends, so text after the time spoils the match. "7:5" gives 07 and 05;
    // seconds are optional and dropped, yet must be valid, so "10:20:60" falls through to 12 and
    // 00. Static, so it is built once.
    static const QRegularExpression pattern(QStringLiteral("^\\s*([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(time);
    if (m.hasMatch()) {
        const int h = m.captured(1).toInt();
        const int n = m.captured(2).toInt();
        const int sec = m.hasCaptured(3) ? m.captured(3).toInt() : 0;
        if (QTime::isValid(h, n, sec)) {
            return {text::twoDigits(h), text::twoDigits(n)};
        }
    }
    // Not a time of day: the boxes show what an empty time shows.
    return {QStringLiteral("12"), QStringLiteral("00")};
}

QString format(const Source& s, const Windows& w)
{
    QStringList lines;
    for (const Line& line : layout()) {
        lines << line.write(s, w);
    }
    // The join leaves the last line open, so its line end is added here.
    return lines.join(textfile::Crlf) + textfile::Crlf;
}

bool read(QIODevice& device, const Target& target, const Effects& effects)
{
    QString text;
    // A failure here comes before any value is applied, so the target is untouched and not marked.
    if (!textfile::readText(device, &text)) {
        return false;
    }
    Reader reader(text);
    const bool whole = readAll(reader, target, effects);
    // Marked even after a fault, because the values applied before it stay. The reader writes the
    // fields directly, so the change is announced once here.
    target.settings.markChanged();
    target.rows.markChanged();
    return whole;
}

bool write(QIODevice& device, const Source& source, const Windows& windows, QString* error)
{
    return textfile::writeBytes(device, textfile::encodeFile(format(source, windows)), error);
}

bool isWhole(const QString& text)
{
    // Refused before the lines are looked at, since a NUL could sit in a label, which the reader
    // does not compare.
    if (text.contains(QChar(0))) {
        return false;
    }
    WindowState windows;
    HistoryState history;
    AlarmState alarm;
    Settings settings;
    AlarmRows rows;
    Reader reader(text);
    // Empty Effects keep the check from moving or resizing a real window.
    return readAll(reader, {windows, history, alarm, settings, rows}, Effects());
}

bool isPlaceLine(const QStringList& lines, int index)
{
    // The first line has no label before it, and the test also keeps index - 1 in range. In a file
    // laid out as above, the indexes that pass are 2, 4, 29 and 31.
    if (index < 1 || index >= lines.size()) {
        return false;
    }
    const QString& label = lines.at(index - 1);
    return label == MainXLabel || label == MainYLabel || label == ItiranXLabel || label == ItiranYLabel;
}

safefile::Read load(const QString& path, const Target& target, const Effects& effects, bool* partial)
{
    if (partial) {
        *partial = false;
    }
    QByteArray bytes;
    const safefile::Read status = safefile::readAll(path, &bytes);
    if (status == safefile::Read::Ok) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // The result goes to `partial` alone: the status stays Ok for a file that was readable but
        // broken off, so a caller who cares must pass the pointer.
        const bool whole = read(buffer, target, effects);
        if (partial) {
            // An empty file holds nothing to keep.
            *partial = !whole && !bytes.isEmpty();
        }
    }
    return status;
}

bool save(const QString& path, const Source& source, const Windows& windows, QString* error)
{
    // The whole text is built before the file is touched.
    return textfile::saveFile(path, textfile::encodeFile(format(source, windows)), error);
}

} // namespace settingsfile
