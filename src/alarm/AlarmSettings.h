#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;
class AlarmRows;
class Ask;
class Clock;
class FileDialogs;
struct AlarmState;

// What the alarm dialog does with its fields, without the dialog: the row-0
// time, the validation of the six rows, the error text and the WAVE chooser.
class AlarmSettings
{
public:
    enum class Field { Hour, Minute };
    struct Error
    {
        int row = 0;
        Field field = Field::Hour;
        bool operator==(const Error& o) const { return row == o.row && field == o.field; }
    };

    static constexpr int MinutesPerDay = 24 * 60;
    static constexpr int ErrorStyle = 48;

    /** The minutes list of Combo1, in its order. */
    static QStringList minutesList();
    /** "hh:nn", as the Japanese system's short time writes it. */
    static QString shortTime(const QDateTime& now);
    /** The text of Label4: the time from which the minutes count. */
    static QString label4Text(const QDateTime& now);

    /** The minutes ahead that Combo1's text asks for, as a time of day offset
     *  0..1439: rounded half to even, then reduced modulo one day (a negative
     *  number counts back from now, so it names that time of day tomorrow).
     *  Text that is not a finite number gives 0. */
    static int minutesAhead(const QString& comboText);

    /** Steps 1-3 of OK on the models: row 0 computed from `now` when checked,
     *  then every row validated and written to AlarmTime in order. Stops at the
     *  first invalid field, leaving the earlier rows applied. */
    static std::optional<Error> applyRows(AlarmState& state, AlarmRows& rows, const QDateTime& now);
    static QString errorText(const Error& error);
    static QString errorTitle();

    /** OK: applies the rows, shows the error when one is invalid. True when all
     *  six rows passed and the dialog may close. */
    static bool ApplyAlarmSettings(AlarmState& state, AlarmRows& rows, Clock& clock, Ask& ask);

    /** The "…" button: the open dialog on the current path; the chosen file is
     *  kept as chosen, a cancel leaves the path alone, and the current directory
     *  is the same afterwards. */
    static void ChooseWave(AlarmRows& rows, FileDialogs& dialogs, QWidget* parent);
    static QString waveFilter();
};
