#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include "files/TextFile.h"

#include <iconv.h>

// Small helpers for the data-file tests: the expected bytes are made here,
// independently of the writers.
namespace fixtures {

// A file's bytes as they are on disk; empty when it cannot be read.
inline QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Puts `bytes` in the file at `path`, replacing it; false when it cannot.
inline bool put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Straight through glibc's CP932, without the program's own handling around it.
inline QByteArray cp932(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes(utf8.size() * 2 + 1, Qt::Uninitialized);
    iconv_t cd = iconv_open("CP932", "UTF-8");
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char* out = bytes.data();
    size_t outLeft = size_t(bytes.size());
    const size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    bytes.resize(r == size_t(-1) ? 0 : bytes.size() - qsizetype(outLeft));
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
