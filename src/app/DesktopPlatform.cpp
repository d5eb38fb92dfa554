#include "app/DesktopPlatform.h"

#include <QIcon>

DesktopPlatform::DesktopPlatform()
    : m_boxes(m_guard)
    , m_tray(QIcon(QStringLiteral(":/nurevo.svg")))
    , m_dialogs(m_guard)
{
}

Platform DesktopPlatform::platform()
{
    return Platform{m_clipboard, m_clock, m_boxes, m_tray, m_guard, m_sound, m_dialogs};
}
