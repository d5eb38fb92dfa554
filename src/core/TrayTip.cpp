/*
 * Keeps the cut text in the shared window state and hands that same string to the tray, so the two
 * agree; with icon_MESS_CHK set neither is touched.
 */
#include "core/TrayTip.h"

#include "core/AppState.h"
#include "core/Settings.h"
#include "core/Text.h"
#include "platform/Tray.h"

TrayTip::TrayTip(const Settings& settings, WindowState& windows, Tray& tray)
    : m_settings(settings)
    , m_windows(windows)
    , m_tray(tray)
{
}

void TrayTip::UpdateTrayTip(const CompactText& text)
{
    if (Settings::checked(m_settings.icon_MESS_CHK)) {
        return;
    }
    m_windows.TrayTip = text::leftChars(text, 20);
    m_tray.setTip(m_windows.TrayTip);
}
