#include "app/DesktopPlatform.h"

#include <QIcon>

DesktopPlatform::DesktopPlatform(InstanceLock& instance)
    : m_boxes(m_guard)
    , m_tray(QIcon(QStringLiteral(":/nurevo.svg")))
    , m_dialogs(m_guard)
    , m_instance(instance)
{
}

Platform DesktopPlatform::platform()
{
    return Platform{m_clipboard, m_clock, m_boxes, m_tray, m_guard, m_sound, m_dialogs, m_instance};
}
