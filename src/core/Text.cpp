/*
 * Counts and cuts QString text by code point although the string is stored in UTF-16 units, and
 * makes the padded and full-width digits of the date texts. A cut first turns a number of
 * characters into a number of units, then slices. The cut of a CompactText works on the form the
 * text is held in and falls back to the QString cut.
 */
#include "core/Text.h"

#include "core/Cp932Table.h"

namespace text {

qsizetype charCount(const QString& s)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            ++i;
        }
        ++n;
    }
    return n;
}

// Units taken by the first `chars` characters, stopping at the end of `s`. For a surrogate pair
// followed by "a", 1 gives 2 and 2 gives 3; a lone surrogate counts as one character.
static qsizetype unitsFor(const QString& s, qsizetype chars)
{
    qsizetype i = 0;
    for (qsizetype n = 0; n < chars && i < s.size(); ++n) {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            ++i;
        }
        ++i;
    }
    return i;
}

QString leftChars(const QString& s, qsizetype n)
{
    if (n <= 0) {
        return QString();
    }
    return s.left(unitsFor(s, n));
}

QString leftChars(const CompactText& s, qsizetype n)
{
    if (n <= 0) {
        return QString();
    }
    if (s.isLatin1()) {
        // One unit a character.
        return QString::fromLatin1(s.latin1().first(qMin(n, s.size())));
    }
    if (s.isCp932()) {
        // One character a code, of one or two bytes.
        const QByteArrayView bytes = s.cp932();
        qsizetype end = 0;
        // A lead byte at the very end carries `end` one past the data; the qMin below brings it
        // back.
        for (qsizetype codes = 0; codes < n && end < bytes.size(); ++codes) {
            end += cp932::isLead(uchar(bytes[end])) ? 2 : 1;
        }
        QString out;
        if (cp932::Table::instance().decode(bytes.first(qMin(end, bytes.size())), out)) {
            return out;
        }
        return leftChars(s.toString(), n);
    }
    // n characters take at most 2n units.
    const QStringView units = s.utf16();
    // A pair split by the 2n cut does no harm: the 2n - 1 units before it already hold n
    // characters.
    if (units.size() == s.size()) {
        return leftChars(units.first(qMin(2 * n, units.size())).toString(), n);
    }
    return leftChars(s.toString(), n);
}

QString midChars(const QString& s, qsizetype start)
{
    if (start <= 1) {
        return s;
    }
    return s.mid(unitsFor(s, start - 1));
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString fullWidth(const QString& s)
{
    QString out = s;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u == u' ') {
            c = QChar(0x3000);
        } else if (u >= 0x21 && u <= 0x7E) {
            // The wide forms follow the order of ASCII: "0" is 0x30, and 0x30 - 0x21 + 0xFF01 =
            // 0xFF10, which is "０".
            c = QChar(char16_t(u - 0x21 + 0xFF01));
        }
    }
    return out;
}

} // namespace text
