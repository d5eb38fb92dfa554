#pragma once

#include "core/CompactText.h"

#include <QString>

// Counts and cuts of "characters" work on code points: a surrogate pair is one
// character and is never split; CR and LF count one each.
namespace text {

qsizetype charCount(const QString& s);
QString leftChars(const QString& s, qsizetype n);
/** The same cut of a held text, decoding only what it keeps. */
QString leftChars(const CompactText& s, qsizetype n);
// From the 1-based character `start` to the end, as a Mid$ would.
QString midChars(const QString& s, qsizetype start);

/** `n` with at least two digits: 7 gives "07". */
QString twoDigits(int n);
/** The narrow-to-wide conversion: printable ASCII becomes its full-width form
 *  (digits ０..９, "." ．), a blank the ideographic space. */
QString fullWidth(const QString& s);

} // namespace text
