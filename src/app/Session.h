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

// What the composition root holds for a run: the program-wide state, the
// models shown by the windows, the services made over them, and the platform.
// Units never take it whole: the root hands each one the parts it uses.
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
};
