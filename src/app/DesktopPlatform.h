#pragma once

#include "app/Session.h"
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBoxes.h"
#include "platform/NestingGuard.h"
#include "platform/QtClipboard.h"
#include "platform/QtFileDialogs.h"
#include "platform/QtSound.h"
#include "platform/Tray.h"

#include <memory>

// The real platform services of a desktop run.
class DesktopPlatform
{
public:
    explicit DesktopPlatform(InstanceLock& instance);
    Platform platform();

private:
    NestingGuard m_guard;
    // Data-control on a Wayland session that offers it, else through Qt (with
    // X11 reads of its own where the windows run on X11 or XWayland).
    std::unique_ptr<Clipboard> m_clipboard;
    SystemClock m_clock;
    QtMessageBoxes m_boxes;
    QtTray m_tray;
    QtSound m_sound;
    QtFileDialogs m_dialogs;
    InstanceLock& m_instance;
};
