#pragma once

#include "core/AlarmRows.h"
#include "core/AppState.h"
#include "core/Ask.h"
#include "core/HistoryList.h"
#include "core/NowAgo.h"
#include "core/Settings.h"
#include "core/TrayTip.h"

#include <QString>

class Clipboard;
class Clock;
class FileDialogs;
class InstanceLock;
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
    InstanceLock& instance;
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
    Ask ask;
    TrayTip trayTip;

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
