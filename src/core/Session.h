#pragma once

#include "core/AlarmRows.h"
#include "core/AppState.h"
#include "core/HistoryList.h"
#include "core/NowAgo.h"
#include "core/Settings.h"

#include <QString>

#include <functional>

class Clipboard;
class Clock;
class FileDialogs;
class MessageBoxes;
class NestingGuard;
class Sound;
class Tray;

// The platform services a run uses; tests hand in fakes.
struct Platform
{
    Clipboard& clipboard;
    Clock& clock;
    MessageBoxes& boxes;
    Tray& tray;
    NestingGuard& guard;
    Sound& sound;
    FileDialogs& dialogs;
};

// Operations one subsystem offers the others. The subsystem that owns a
// behaviour fills its entry when it is set up; callers skip an empty one.
struct Hooks
{
    // Reads the palette, settings and history files, in that order.
    std::function<void()> LoadAll;
    std::function<void()> RefreshButtons;
    std::function<void()> CheckAlarm;
    std::function<void()> ToggleHistory;
    std::function<void()> hideHistory;
    std::function<void()> hideDateWindow;
    // Shows the entry editor modally on `text`; true (and the edited text in
    // `text`) when it was closed with OK.
    std::function<bool(QString& text)> ShowEditor;
    std::function<void()> showSettings;
    std::function<void()> showAbout;
    // Sets the main window's height for the chosen button-content display.
    std::function<void()> applyMainHeight;
    // Creates the date stamp window, hidden, if it does not exist yet.
    std::function<void()> ensureDateWindow;
    // Lets go of the one-copy-per-folder lock just before the process ends.
    std::function<void()> releaseInstance;
    // The recovery journal: write what is pending and stop; remove the file.
    std::function<void()> journalFlush;
    std::function<void()> journalRemove;
    // Start-up is done and the program is resident.
    std::function<void()> resident;
    // Ends the program, writing the three files first.
    std::function<void()> SaveAllAndEnd;
    // Ends the program without writing anything, after its question.
    std::function<void()> exitWithoutSaving;
};

// The program-wide state, the models shown by the windows, and the platform.
class Session
{
public:
    explicit Session(const Platform& platform);

    AppState state;
    Settings settings;
    AlarmRows alarm;
    HistoryList history;
    NowAgo nowAgo;
    Hooks hooks;

    Clipboard& clipboard;
    Clock& clock;
    MessageBoxes& boxes;
    Tray& tray;
    NestingGuard& guard;
    Sound& sound;
    FileDialogs& dialogs;

    /** Ago := Now, Now := `clipboardText`, then the title rule. The caller
     *  reads the clipboard once and passes what it read. */
    void ShiftNowAgo(const QString& clipboardText);
    /** The first 20 characters of `text` become the tray tip, unless the
     *  user asked to leave the tip alone. */
    void UpdateTrayTip(const QString& text);
    /** A message box whose answer is also stored in `Answer`. */
    int messageBox(const QString& text, int style, const QString& title = QString());
    /** Reads the clipboard text; a failed or withheld read gives `fallback`. */
    QString clipboardText(const QString& fallback = QString());
};
