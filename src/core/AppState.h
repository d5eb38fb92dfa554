#pragma once

#include <QString>

#include <array>
#include <optional>

#include "core/Answer.h"
#include "core/ButtonTexts.h"

// The program-wide state record. Every field starts at 0, false or empty.
struct AppState
{
    static constexpr int ButtonCount = ButtonTexts::Count;
    static constexpr int AlarmRowCount = 6;

    ButtonTexts ButtonText;
    // "hh:nn:ss"; row 0 is the minutes-ahead alarm, rows 1..5 the daily ones.
    std::array<QString, AlarmRowCount> AlarmTime;
    bool AlarmOn = false;
    int SetNo = 0;
    QString LastClip;
    bool EditOK = false;
    int RirekiMax = 0;
    bool ItiranShown = false;
    bool DataShown = false;
    QString VersionText;
    QString LastAlarmMinute;
    int MainX = 0;
    int MainY = 0;
    int ItiranX = 0;
    int ItiranY = 0;
    std::optional<int> MenuButton;
    std::optional<int> HoverSet;
    Answer answer;
    // What the tray record holds of interest here: the tip text.
    QString TrayTip;

    static int buttonIndex(int button, int set) { return button + (set - 1) * 10; }
};
