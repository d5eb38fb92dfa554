#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Positions and sizes in the data files and layouts are twips: 15 to a
// device-independent pixel.
namespace twips {

constexpr int PerPixel = 15;

constexpr int toPx(int tw) { return tw / PerPixel; }
constexpr int fromPx(int px) { return px * PerPixel; }
inline QRect rect(int left, int top, int width, int height)
{
    return QRect(toPx(left), toPx(top), toPx(width), toPx(height));
}

// The target's frame around a client area: 120 twips across, 435 down.
constexpr int FrameWidth = 120;
constexpr int FrameHeight = 435;

/** The primary screen's size in twips. */
QSize screenSize();

} // namespace twips
