/*
 * Holds the rules behind the alarm dialog, working on the models alone. On OK, ApplyAlarmSettings
 * passes one reading of the clock to applyRows, which computes row 0, checks the rows in order and
 * fills the state's alarm times. The first invalid field comes back as an Error, which is turned
 * into a message and keeps the dialog open.
 */
#include "alarm/AlarmSettings.h"

#include "core/AlarmRows.h"
#include "core/AppState.h"
#include "core/Ask.h"
#include "core/Number.h"
#include "core/Text.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"

#include <QDir>
#include <QTime>

#include <cmath>

namespace {

// A whole field value (hour or minute) in `lo`..`hi`, or nothing.
std::optional<int> wholeIn(const QString& text, int lo, int hi)
{
    const double r = std::nearbyint(number::value(text));
    // Written as a negation so that NaN, which fails every comparison, is refused too. For hours,
    // 23.4 rounds to 23 and passes, while 23.5 rounds to 24 and is refused.
    if (!(r >= lo && r <= hi)) {
        return std::nullopt;
    }
    return int(r);
}


} // namespace

QStringList AlarmSettings::minutesList()
{
    // The dialog presets "3" and selects entry 0, so "3" has to stay first.
    return {QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("10"),
            QStringLiteral("15"), QStringLiteral("30"), QStringLiteral("60")};
}

QString AlarmSettings::shortTime(const QDateTime& now)
{
    return now.time().toString(QStringLiteral("HH:mm"));
}

QString AlarmSettings::label4Text(const QDateTime& now)
{
    return QStringLiteral("今 (") + shortTime(now) + QStringLiteral(") から");
}

int AlarmSettings::minutesAhead(const QString& comboText)
{
    const double v = number::value(comboText);
    if (!std::isfinite(v)) {
        return 0;
    }
    // Reduced in floating point first, so no value can overflow an integer.
    double r = std::fmod(std::nearbyint(v), double(MinutesPerDay));
    // fmod keeps the sign of its first operand: 1500 gives 60, but -30 stays -30 and becomes 1410
    // here.
    if (r < 0) {
        r += MinutesPerDay;
    }
    return int(r) % MinutesPerDay;
}

std::optional<AlarmSettings::Error> AlarmSettings::applyRows(AlarmState& state, AlarmRows& rows,
                                                            const QDateTime& now)
{
    // Cleared first and set again only by checked rows, so with none checked the alarm ends up
    // off.
    state.AlarmOn = false;
    if (rows.Check1[0] != 0) {
        const QTime t = now.time();
        // The sum wraps past midnight: at 23:50 with 30 minutes, 1430 + 30 = 1460 leaves 20, so
        // row 0 becomes 0 hours 20 minutes.
        const int total = (t.hour() * 60 + t.minute() + minutesAhead(rows.Combo1)) % MinutesPerDay;
        rows.Text1[0] = QString::number(total / 60);
        rows.Text2[0] = QString::number(total % 60);
        state.AlarmOn = true;
    }
    // Unchecked rows are validated and stored as well, row 0 with whatever its texts hold; the
    // check mark only decides whether the row turns AlarmOn on.
    for (int i = 0; i < AlarmRows::Count; ++i) {
        const std::optional<int> h = wholeIn(rows.Text1[i], 0, 23);
        if (!h) {
            return Error{i, Field::Hour};
        }
        const std::optional<int> m = wholeIn(rows.Text2[i], 0, 59);
        if (!m) {
            return Error{i, Field::Minute};
        }
        state.AlarmTime[i] = text::twoDigits(*h) + QLatin1Char(':') + text::twoDigits(*m) + QStringLiteral(":00");
        if (rows.Check1[i] != 0) {
            state.AlarmOn = true;
        }
    }
    return std::nullopt;
}

QString AlarmSettings::errorText(const Error& error)
{
    // The row number is shown as stored, counting from 0, which matches the dialog's rows 1 to 5.
    return QStringLiteral("セット番号 (") + QString::number(error.row)
           + (error.field == Field::Hour ? QStringLiteral(") の時間の設定が無効な値です")
                                         : QStringLiteral(") の分の設定が無効な値です"));
}

QString AlarmSettings::errorTitle()
{
    return QStringLiteral("アラーム設定エラー");
}

bool AlarmSettings::ApplyAlarmSettings(AlarmState& state, AlarmRows& rows, Clock& clock, Ask& ask)
{
    const std::optional<Error> error = applyRows(state, rows, clock.now());
    // Also a failed check applied the rows before the faulty one.
    rows.markChanged();
    if (error) {
        ask.messageBox(errorText(*error), ErrorStyle, errorTitle());
        return false;
    }
    return true;
}

QString AlarmSettings::waveFilter()
{
    return QStringLiteral("Wav形式音楽ファイル (*.wav)");
}

void AlarmSettings::ChooseWave(AlarmRows& rows, FileDialogs& dialogs, QWidget* parent)
{
    // The data files are read and written in the current directory, whatever
    // folder the chooser visited.
    const QString remembered = QDir::currentPath();
    const QString chosen = dialogs.openFileName(parent, remembered, rows.wav_NAME, waveFilter());
    // Kept as chosen: file names are case-sensitive here.
    if (!chosen.isEmpty()) {
        rows.wav_NAME = chosen;
        rows.markChanged();
    }
    // Runs after a cancel as well, since browsing alone may have changed the directory.
    QDir::setCurrent(remembered);
}
