#pragma once

#include <QDate>
#include <QPoint>
#include <QSize>
#include <QStringList>

// The twelve ready-made date texts of the date stamp window, Western and
// Japanese era, half- and full-width, in button order 0..11.
namespace datetexts {

constexpr int Count = 12;

/** The captions of Command(0) .. Command(11) for `date`. */
QStringList captions(const QDate& date);

/** Where the date window's frame goes (twips, screen coordinates): its right
 *  edge at the main window's left + 6900, and its top level with the main
 *  window's top in the upper third of the screen, else its bottom level with
 *  the main window's bottom. Sizes are outer sizes. */
QPoint placement(const QPoint& mainTopLeft, const QSize& mainOuter, const QSize& dateOuter, int screenTop,
                 int screenHeight);

} // namespace datetexts
