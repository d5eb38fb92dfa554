#pragma once

#include <QString>

#include <array>
#include <optional>

#include "core/Answer.h"
#include "core/CompactText.h"
#include "core/ButtonTexts.h"

// The program-wide state record, as one slice per subsystem; a unit that needs
// one slice takes that slice. Every field starts at 0, false or empty.

// The snippet palette: the texts, the chosen set, the button a menu or a hover is about.
struct PaletteState
{
    static constexpr int ButtonCount = ButtonTexts::Count;

    ButtonTexts ButtonText;
    int SetNo = 0;
    // Whether the entry editor was last closed with OK.
    bool EditOK = false;
    std::optional<int> MenuButton;
    std::optional<int> HoverSet;

    static int buttonIndex(int button, int set) { return button + (set - 1) * 10; }
};

// The clipboard watch and the history: the last text seen, the history limit,
// the history window's place and whether it is shown.
struct HistoryState
{
    // Held as the history holds it: the text recorded last shares its data.
    CompactText LastClip;
    int RirekiMax = 0;
    bool ItiranShown = false;
    int ItiranX = 0;
    int ItiranY = 0;
};

// The alarm clock.
struct AlarmState
{
    static constexpr int AlarmRowCount = 6;

    // "hh:nn:ss"; row 0 is the minutes-ahead alarm, rows 1..5 the daily ones.
    std::array<QString, AlarmRowCount> AlarmTime;
    bool AlarmOn = false;
    QString LastAlarmMinute;
};

// The main window, the date stamp window and the tray icon.
struct WindowState
{
    int MainX = 0;
    int MainY = 0;
    bool DataShown = false;
    QString VersionText;
    // What the tray record holds of interest here: the tip text.
    QString TrayTip;
};

struct AppState : PaletteState, HistoryState, AlarmState, WindowState
{
    PaletteState& palette() { return *this; }
    HistoryState& history() { return *this; }
    AlarmState& alarm() { return *this; }
    WindowState& windows() { return *this; }

    // The answer of the last message box or alarm button, for whoever waits on it.
    Answer answer;
};
