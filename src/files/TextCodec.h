#pragma once

#include <QByteArray>
#include <QString>

// The encoding of every text file the program writes or reads: CP932 (the
// Japanese ANSI code page) when every character fits, otherwise UTF-8 with a
// byte-order mark, so that no character is lost. Readers accept both.
namespace textcodec {

/** CP932 bytes when `text` fits, else a UTF-8 BOM and UTF-8 bytes. */
QByteArray encode(const QString& text);
/** UTF-8 after a BOM, CP932 otherwise (bad bytes become U+001A). */
QString decode(const QByteArray& bytes);

} // namespace textcodec
