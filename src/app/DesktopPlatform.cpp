/*
 * Builds the platform services once and hands them out together, choosing the clipboard at
 * construction.
 */
#include "app/DesktopPlatform.h"

#include "platform/DataControlClipboard.h"

#include <QIcon>

namespace {

std::unique_ptr<Clipboard> openClipboard()
{
    // A null result falls through to Qt's clipboard.
    if (std::unique_ptr<DataControlClipboard> wayland = DataControlClipboard::open()) {
        qCInfo(lcClipboard) << "clipboard through" << wayland->protocol();
        return wayland;
    }
    return std::make_unique<QtClipboard>();
}

} // namespace

// Members are built in declaration order: m_guard comes first, so it exists before m_boxes and
// m_dialogs receive it.
DesktopPlatform::DesktopPlatform(InstanceLock& instance)
    : m_clipboard(openClipboard())
    , m_boxes(m_guard)
    , m_tray(QIcon(QStringLiteral(":/nurevo.svg")))
    , m_dialogs(m_guard)
    , m_instance(instance)
{
}

Platform DesktopPlatform::platform()
{
    return Platform{*m_clipboard, m_clock, m_boxes, m_tray, m_guard, m_sound, m_dialogs, m_instance};
}
