#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

#include "files/TextFile.h"

// Small helpers for the data-file tests: the expected bytes are made here,
// independently of the writers.
namespace fixtures {

inline QByteArray cp932(const QString& text)
{
    QStringEncoder encoder("windows-31j");
    QByteArray bytes = encoder.encode(text);
    return bytes;
}

inline QByteArray cp932Lines(const QStringList& lines)
{
    return cp932(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The lines of a text, split as the readers split them.
inline QStringList lines(const QString& text)
{
    QStringList out;
    for (QStringView line : textfile::lineViews(text)) {
        out.append(line.toString());
    }
    return out;
}

inline QByteArray utf8Bom(const QString& text)
{
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

// A read-only device over `bytes`.
class Input : public QBuffer
{
public:
    explicit Input(const QByteArray& bytes)
    {
        setData(bytes);
        open(QIODevice::ReadOnly);
    }
};

} // namespace fixtures
