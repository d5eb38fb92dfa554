#pragma once

#include "core/CompactText.h"

#include <QString>

class Settings;
class Tray;
struct WindowState;

// The tray icon's tip as it follows the clipboard.
class TrayTip
{
public:
    TrayTip(const Settings& settings, WindowState& windows, Tray& tray);

    /** The first 20 characters of `text` become the tray tip, unless the
     *  user asked to leave the tip alone. */
    void UpdateTrayTip(const CompactText& text);

private:
    const Settings& m_settings;
    WindowState& m_windows;
    Tray& m_tray;
};
