#pragma once

#include <QString>

// Counts and cuts of "characters" work on code points: a surrogate pair is one
// character and is never split; CR and LF count one each.
namespace text {

qsizetype charCount(const QString& s);
QString leftChars(const QString& s, qsizetype n);
// From the 1-based character `start` to the end, as a Mid$ would.
QString midChars(const QString& s, qsizetype start);

} // namespace text
