#pragma once

#include <QObject>
#include <QString>

#include <array>

// The values the alarm dialog's controls hold for the whole run: the enable
// boxes, hour and minute fields of rows 0..5, the minutes list text and the
// WAVE path. The settings file stores rows 1..5 and the path. Whoever changes
// the rows (or the alarm times and AlarmOn beside them) says so with markChanged().
class AlarmRows : public QObject
{
    Q_OBJECT
public:
    static constexpr int Count = 6;

    std::array<int, Count> Check1{};
    std::array<QString, Count> Text1;
    std::array<QString, Count> Text2;
    QString Combo1;
    QString wav_NAME;

    bool anyDailyChecked() const
    {
        for (int i = 1; i < Count; ++i) {
            if (Check1[i] != 0) {
                return true;
            }
        }
        return false;
    }

    void markChanged() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};
