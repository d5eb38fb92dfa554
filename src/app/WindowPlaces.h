#pragma once

#include "files/SettingsFile.h"

#include <QSize>

class QWidget;

// Reads what the settings writer needs from the real windows, and places them.
// It lives here, not beside the settings file, so that the data files need no widgets.
namespace windowplaces {

/** The outer size in twips: the client area plus the frame the stored positions were made with. */
QSize outerSize(const QWidget* window);
/** Position (the frame's top-left), minimized state and outer size in twips; not present for null. */
settingsfile::WindowPlace placeOf(const QWidget* window);
settingsfile::Windows windowsOf(const QWidget* main, const QWidget* history);
/** Moves the window's frame to a position given in twips; nothing for null. */
void moveTo(QWidget* window, int leftTwips, int topTwips);

} // namespace windowplaces
