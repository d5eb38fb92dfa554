/*
 * Turns text into lines, fields and numbers, and passes whole files on to the codec and the safe
 * file writer. A LineReader owns its text and one position that both readLine() and readField()
 * move forward, so the two can be mixed on one text, each going on where the other stopped. Both
 * rely on atLineEnd(), which also holds at the end of the text, so their loops need no bounds
 * check of their own.
 */
#include "files/TextFile.h"

#include "files/SafeFile.h"
#include "files/TextCodec.h"

#include <QIODevice>

#include <cmath>

namespace textfile {

namespace {

} // namespace

QList<QStringView> lineViews(const QString& text)
{
    QList<QStringView> lines;
    const QStringView all(text);
    qsizetype start = 0;
    const qsizetype n = all.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (all.at(i) != QLatin1Char('\r')) {
            continue;
        }
        lines.append(all.sliced(start, i - start));
        if (i + 1 < n && all.at(i + 1) == QLatin1Char('\n')) {
            ++i;
        }
        start = i + 1;
    }
    // Only text after the last line end is added here, so "a\r\n\r\nb" gives "a", "" and "b",
    // "a\r\n" gives just "a", and an empty text gives no lines.
    if (start < n) {
        lines.append(all.sliced(start));
    }
    return lines;
}

QString plainNumber(double value)
{
    // Whole values below 1e15 go through qint64, where they fit exactly; infinity and NaN fail
    // this test and never reach the cast.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        return QString::number(qint64(value));
    }
    QString s = QString::number(value, 'f', 6);
    // Six decimals are cut back to those needed: 0.5 is "0.500000", then "0.5". The point stops
    // the loop, so 10.0000001 goes from "10.000000" to "10." and then to "10", its own zero kept.
    while (s.endsWith(QLatin1Char('0'))) {
        s.chop(1);
    }
    if (s.endsWith(QLatin1Char('.'))) {
        s.chop(1);
    }
    return s;
}

QString printNumber(double value)
{
    // The sign is put on separately, so that a blank can take its place: 3 gives " 3 " and -2.5
    // gives "-2.5 ".
    const QString digits = plainNumber(std::fabs(value));
    return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + digits + QLatin1Char(' ');
}

QString writeText(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

LineReader::LineReader(QString text)
    : m_text(std::move(text))
{
}

bool LineReader::atLineEnd() const
{
    return atEnd() || m_text.at(m_pos) == QLatin1Char('\r');
}

// Steps over one CR or CR LF and leaves any other character alone, so an empty line that follows
// is still there for the next read.
void LineReader::consumeLineEnd()
{
    if (atEnd()) {
        return;
    }
    if (m_text.at(m_pos) == QLatin1Char('\r')) {
        ++m_pos;
        if (!atEnd() && m_text.at(m_pos) == QLatin1Char('\n')) {
            ++m_pos;
        }
    }
}

bool LineReader::readLine(QString* line)
{
    if (atEnd()) {
        return false;
    }
    const qsizetype start = m_pos;
    while (!atLineEnd()) {
        ++m_pos;
    }
    *line = m_text.mid(start, m_pos - start);
    consumeLineEnd();
    return true;
}

// For `"a,b" x, c` the first call gives `a,b`, drops ` x` and takes the comma; the second gives
// `c`. A comma right before a line end is followed by one more, empty field.
bool LineReader::readField(QString* field)
{
    if (atEnd()) {
        return false;
    }
    while (!atLineEnd() && (m_text.at(m_pos) == QLatin1Char(' ') || m_text.at(m_pos) == QLatin1Char('\t'))) {
        ++m_pos;
    }
    auto endsField = [this] { return atLineEnd() || m_text.at(m_pos) == QLatin1Char(','); };
    if (!atLineEnd() && m_text.at(m_pos) == QLatin1Char('"')) {
        const qsizetype start = ++m_pos;
        // A missing closing mark ends the field at the line end, so it cannot swallow the lines
        // below.
        while (!atLineEnd() && m_text.at(m_pos) != QLatin1Char('"')) {
            ++m_pos;
        }
        *field = m_text.mid(start, m_pos - start);
        // Whatever stands between the closing mark and the delimiter is dropped.
        while (!endsField()) {
            ++m_pos;
        }
    } else {
        const qsizetype start = m_pos;
        while (!endsField()) {
            ++m_pos;
        }
        *field = m_text.mid(start, m_pos - start);
        while (field->endsWith(QLatin1Char(' ')) || field->endsWith(QLatin1Char('\t'))) {
            field->chop(1);
        }
    }
    if (!atEnd() && m_text.at(m_pos) == QLatin1Char(',')) {
        ++m_pos;
    } else {
        consumeLineEnd();
    }
    return true;
}

QByteArray encodeFile(const QString& text)
{
    return textcodec::encode(text);
}

bool readText(QIODevice& device, QString* text)
{
    if (!device.isReadable()) {
        return false;
    }
    *text = textcodec::decode(device.readAll());
    return true;
}

bool writeBytes(QIODevice& device, const QByteArray& bytes, QString* error)
{
    return safefile::writeAll(device, bytes, error);
}

bool saveFile(const QString& path, const QByteArray& bytes, QString* error)
{
    return safefile::write(path, bytes, safefile::Private, error);
}

} // namespace textfile
