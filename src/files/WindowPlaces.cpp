/*
 * Reads the places of the two windows into the settings' form and moves a window back to a stored
 * place. Widgets measure in pixels and the settings in twips, so positions and sizes are converted
 * on the way in and out.
 */
#include "files/WindowPlaces.h"

#include "platform/Twips.h"

#include <QWidget>

namespace windowplaces {

settingsfile::WindowPlace placeOf(const QWidget* window)
{
    settingsfile::WindowPlace place;
    // Without a window the place keeps its default values.
    if (!window) {
        return place;
    }
    place.present = true;
    // For a top-level window pos() is the corner of the frame, while width() and height() leave
    // the frame out.
    place.left = twips::fromPx(window->pos().x());
    place.top = twips::fromPx(window->pos().y());
    place.minimized = window->isMinimized();
    // Our client area plus the frame the stored positions were made with.
    place.outerWidth = twips::fromPx(window->width()) + twips::FrameWidth;
    place.outerHeight = twips::fromPx(window->height()) + twips::FrameHeight;
    return place;
}

settingsfile::Windows windowsOf(const QWidget* main, const QWidget* history)
{
    settingsfile::Windows windows;
    windows.main = placeOf(main);
    windows.history = placeOf(history);
    const QSize screen = twips::screenSize();
    windows.screenWidth = screen.width();
    windows.screenHeight = screen.height();
    return windows;
}

void moveTo(QWidget* window, int leftTwips, int topTwips)
{
    if (window) {
        window->move(twips::toPx(leftTwips), twips::toPx(topTwips));
    }
}

} // namespace windowplaces
