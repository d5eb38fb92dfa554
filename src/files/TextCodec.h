#pragma once

#include "core/Cp932Table.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// The encoding of every text file the program writes or reads: CP932 (the
// Japanese ANSI code page, Microsoft's table) when every character fits,
// otherwise UTF-8 with a byte-order mark, so that no character is lost.
//
// Reading is exact in both directions: a byte CP932 does not define decodes to
// a lone surrogate U+DC00 + byte (one per byte of an undefined pair), and
// writing turns that surrogate back into the same byte, so a file of an older
// install keeps every byte through a read and a write.
namespace textcodec {

enum class Encoding { Cp932, Utf8 };

struct Detected
{
    Encoding encoding = Encoding::Cp932;
    // Bytes of the byte-order mark to skip before decoding.
    qsizetype bomSize = 0;
};

/** Whether `b` starts a CP932 pair. */
inline bool isLead(uchar b)
{
    return cp932::isLead(b);
}
// The escapes of undecodable bytes: U+DC00 + byte.
inline constexpr char16_t EscapeBase = 0xDC00;
inline bool isEscapeUnit(char16_t u)
{
    return u >= EscapeBase && u <= EscapeBase + 0xFF;
}

/** How a whole file is to be read: UTF-8 after a BOM, UTF-8 when every byte is valid
 *  UTF-8 and not all of it ASCII (what Linux editors write), CP932 otherwise. Decide
 *  once per file; its pieces may then be decoded one by one with decodeAs(). */
Detected detect(QByteArrayView bytes);
/** Decodes `bytes` (no BOM) in bounded pieces, whatever the size. A piece split at
 *  a CR or LF byte decodes the same as the whole: neither is ever part of a pair. */
QString decodeAs(QByteArrayView bytes, Encoding encoding);
/** decodeAs() appending to `out`. */
void appendDecoded(QString& out, QByteArrayView bytes, Encoding encoding);
/** detect() and decodeAs() of a whole file. */
QString decode(QByteArrayView bytes);

/** The CP932 bytes of `text`, or nothing when CP932 cannot hold one of its characters
 *  (or a byte escape would not read back as itself from CP932).
 *  The characters Linux input methods type for CP932's own glyphs (U+301C, U+2016,
 *  U+2212, U+00A2, U+00A3, U+00AC) are written as those codes. */
std::optional<QByteArray> tryCp932(QStringView text);
/** UTF-8 bytes, without BOM; the byte escapes decoding made come back as their bytes. */
QByteArray encodeUtf8(QStringView text);
/** CP932 bytes when `text` fits, else a UTF-8 BOM and UTF-8 bytes. CP932 bytes that
 *  detect() would take for UTF-8 (half-width katakana pairs such as "ﾃｽ" are valid
 *  UTF-8) are written as UTF-8 with a BOM too, so that what is written reads back. */
QByteArray encode(QStringView text);

} // namespace textcodec
