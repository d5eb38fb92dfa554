/*
 * Gives the primary screen's size in twips, or 15360 by 11520 (1024 by 768 pixels) when there is
 * none.
 */
#include "widgets/Twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace twips {

QSize screenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return QSize(fromPx(1024), fromPx(768));
    }
    const QSize px = screen->geometry().size();
    return QSize(fromPx(px.width()), fromPx(px.height()));
}

} // namespace twips
