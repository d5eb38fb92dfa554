#pragma once

#include "core/Session.h"
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBoxes.h"
#include "platform/NestingGuard.h"
#include "platform/QtClipboard.h"
#include "platform/QtFileDialogs.h"
#include "platform/QtSound.h"
#include "platform/Tray.h"

// The real platform services of a desktop run.
class DesktopPlatform
{
public:
    explicit DesktopPlatform(InstanceLock& instance);
    Platform platform();

private:
    NestingGuard m_guard;
    QtClipboard m_clipboard;
    SystemClock m_clock;
    QtMessageBoxes m_boxes;
    QtTray m_tray;
    QtSound m_sound;
    QtFileDialogs m_dialogs;
    InstanceLock& m_instance;
};
