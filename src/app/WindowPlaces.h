#pragma once

#include "files/SettingsFile.h"

class QWidget;

// Reads what the settings writer needs from the real windows, and places them.
// It lives here, not beside the settings file, so that the data files need no widgets.
namespace windowplaces {

/** Position (the frame's top-left), minimized state and outer size in twips; not present for null. */
settingsfile::WindowPlace placeOf(const QWidget* window);
settingsfile::Windows windowsOf(const QWidget* main, const QWidget* history);
/** Moves the window's frame to a position given in twips; nothing for null. */
void moveTo(QWidget* window, int leftTwips, int topTwips);

} // namespace windowplaces
