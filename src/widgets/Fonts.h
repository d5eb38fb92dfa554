#pragma once

#include <QStringList>

// The font families the windows ask for, best first: the Windows names, then
// the free Japanese fonts a Linux desktop has, then the colour emoji font for
// what those do not hold.
namespace fonts {

/** The proportional Gothic of captions, buttons and lists. */
QStringList gothic();
/** The fixed-pitch Gothic, where full-width digits must look as wide as they paste. */
QStringList fixedGothic();

} // namespace fonts
