#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

// The line and field forms of the data files. Written lines end with CR LF; a
// read line ends at CR LF or at a lone CR (a lone LF stays inside its line).
namespace textfile {

inline const QString Crlf = QStringLiteral("\r\n");

/** The lines of `text` as views into it, which must outlive them (a large file is
 *  not copied line by line); a line end right before the end of the text adds no
 *  empty line. */
QList<QStringView> lineViews(const QString& text);

/** A number as plain decimal text: digits, and "." and the fraction only when it has one. */
QString plainNumber(double value);
/** Print form of a number: a blank (or "-"), the digits, a blank. */
QString printNumber(double value);
/** Write form of a text: in quotation marks. */
QString writeText(const QString& text);

// Reads a decoded file line by line or field by field, from where the last read ended.
class LineReader
{
public:
    explicit LineReader(QString text);

    bool atEnd() const { return m_pos >= m_text.size(); }
    /** Whole-line input: the text up to the line end, which is consumed. False at the end. */
    bool readLine(QString* line);
    /** One-field input: blanks skipped; a quoted field gives the text between the quotation
     *  marks, an unquoted one runs to a comma or the line end. The comma or line end after
     *  the field is consumed. False at the end. */
    bool readField(QString* field);

private:
    bool atLineEnd() const;
    void consumeLineEnd();

    QString m_text;
    qsizetype m_pos = 0;
};

/** The file's bytes: CP932 when every character fits, else UTF-8 after a byte-order mark. */
QByteArray encodeFile(const QString& text);
/** The decoded text of the device's remaining bytes; false when it cannot be read. */
bool readText(QIODevice& device, QString* text);
/** Writes all of `bytes`; false (and the reason) when the device takes less. */
bool writeBytes(QIODevice& device, const QByteArray& bytes, QString* error);
/** Replaces the file at `path` atomically, private when it is new (safefile::write). */
bool saveFile(const QString& path, const QByteArray& bytes, QString* error);

} // namespace textfile
