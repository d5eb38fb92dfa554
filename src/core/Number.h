#pragma once

#include <QString>

// Numbers read from text the way people type them.
namespace number {

/** Blanks skipped anywhere, then the longest leading number (sign, digits,
 *  decimal point, exponent); 0 when the text does not begin with one. */
double value(const QString& text);
/** To the nearest whole number, a half to the even neighbour. */
double roundHalfEven(double value);
/** roundHalfEven into an int; false when the result does not fit. */
bool toInt(double value, int* out);

} // namespace number
