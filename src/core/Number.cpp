#include "core/Number.h"

#include <cmath>
#include <limits>

namespace number {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

double value(const QString& text)
{
    // Blanks count for nothing anywhere inside the number: " 1 2" is 12.
    QString s;
    for (QChar c : text) {
        if (!isBlank(c)) {
            s.append(c);
        }
    }
    const qsizetype n = s.size();
    qsizetype i = 0;
    QString number;
    if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
        number.append(s.at(i++));
    }
    qsizetype digits = 0;
    while (i < n && isDigit(s.at(i))) {
        number.append(s.at(i++));
        ++digits;
    }
    if (i < n && s.at(i) == QLatin1Char('.')) {
        number.append(s.at(i++));
        while (i < n && isDigit(s.at(i))) {
            number.append(s.at(i++));
            ++digits;
        }
    }
    if (digits == 0) {
        return 0.0;
    }
    if (i < n && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E') || s.at(i) == QLatin1Char('d')
                  || s.at(i) == QLatin1Char('D'))) {
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < n && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-'))) {
            exponent.append(s.at(j++));
        }
        const qsizetype start = j;
        while (j < n && isDigit(s.at(j))) {
            exponent.append(s.at(j++));
        }
        if (j > start) {
            number.append(exponent);
        }
    }
    bool ok = false;
    const double v = number.toDouble(&ok);
    // An overflow such as "1e999" ends as 0 too.
    return ok && std::isfinite(v) ? v : 0.0;
}

double roundHalfEven(double v)
{
    const double lower = std::floor(v);
    const double diff = v - lower;
    if (diff > 0.5) {
        return lower + 1;
    }
    if (diff < 0.5) {
        return lower;
    }
    // Exactly half: 2.5 has the even lower 2 and stays there, 3.5 goes up to 4, and -2.5 has lower
    // -3 and goes to -2.
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

bool toInt(double value, int* out)
{
    const double r = roundHalfEven(value);
    // Negated so that NaN, which fails both comparisons, is refused as well; `out` is then left
    // alone.
    if (!(r >= std::numeric_limits<int>::min() && r <= std::numeric_limits<int>::max())) {
        return false;
    }
    *out = int(r);
    return true;
}

} // namespace number
