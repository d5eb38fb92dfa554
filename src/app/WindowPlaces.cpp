#include "app/WindowPlaces.h"

#include "widgets/Twips.h"
#include "platform/WaylandSession.h"

#include <QWidget>

namespace windowplaces {

namespace {

// Where moveTo last placed a window, in pixels.
const char* const PlacedAt = "nurevoPlacedAt";

} // namespace

QSize outerSize(const QWidget* window)
{
    return QSize(twips::fromPx(window->width()) + twips::FrameWidth,
                 twips::fromPx(window->height()) + twips::FrameHeight);
}

settingsfile::WindowPlace placeOf(const QWidget* window)
{
    settingsfile::WindowPlace place;
    if (!window) {
        return place;
    }
    place.present = true;
    QPoint at = window->pos();
    if (!windowPositionsKnown() && window->property(PlacedAt).isValid()) {
        // The compositor does not say where the window is: keep the place the
        // user gave it on a desktop that does, rather than write 0, 0 over it.
        at = window->property(PlacedAt).toPoint();
    }
    place.left = twips::fromPx(at.x());
    place.top = twips::fromPx(at.y());
    place.minimized = window->isMinimized();
    const QSize outer = outerSize(window);
    place.outerWidth = outer.width();
    place.outerHeight = outer.height();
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
        const QPoint at(twips::toPx(leftTwips), twips::toPx(topTwips));
        window->setProperty(PlacedAt, at);
        window->move(at);
    }
}

} // namespace windowplaces
