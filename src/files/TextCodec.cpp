#include "files/TextCodec.h"

#include <QStringDecoder>
#include <QtEndian>

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace textcodec {

namespace {

const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// glibc's CP932 follows Microsoft's table for every code it defines (and
// writes the six Linux code points as Windows' codes); ICU's "windows-31j" is
// IBM-943 and is not used. Each call gets at most this many bytes, so no size
// of file meets a limit of the converter.
constexpr qsizetype Piece = 1 << 20;
constexpr char16_t Escape = EscapeBase;

using cp932::Utf16;

// One pair of descriptors per thread: a descriptor holds state and is not for two
// threads at once, and opening one costs more than decoding a short record.
struct Converters
{
    iconv_t toUtf16 = iconv_open(Utf16, "CP932");
    iconv_t fromUtf16 = iconv_open("CP932", Utf16);
    ~Converters()
    {
        for (iconv_t cd : {toUtf16, fromUtf16}) {
            if (cd != iconv_t(-1)) {
                iconv_close(cd);
            }
        }
    }
};

Converters& converters()
{
    thread_local Converters c;
    Q_ASSERT(c.toUtf16 != iconv_t(-1) && c.fromUtf16 != iconv_t(-1));
    return c;
}

bool isTrail(uchar b)
{
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

using cp932::windowsSingle;

void appendCp932(QString& out, QByteArrayView in)
{
    iconv_t cd = converters().toUtf16;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const qsizetype start = out.size();
    // Every byte gives at most one UTF-16 unit: a pair gives one, a single byte one.
    out.resize(start + in.size());
    char16_t* const base = reinterpret_cast<char16_t*>(out.data()) + start;
    char16_t* unit = base;
    const char* p = in.data();
    qsizetype left = in.size();
    while (left > 0) {
        const qsizetype piece = std::min(left, Piece);
        const bool more = left > piece;
        char* ip = const_cast<char*>(p);
        size_t il = size_t(piece);
        char* op = reinterpret_cast<char*>(unit);
        size_t ol = size_t(in.size() - (unit - base)) * 2;
        const size_t r = iconv(cd, &ip, &il, &op, &ol);
        const int err = errno;
        const qsizetype used = piece - qsizetype(il);
        unit = reinterpret_cast<char16_t*>(op);
        p += used;
        left -= used;
        Q_ASSERT(r != size_t(-1) || err != E2BIG);
        if (r != size_t(-1) || (err == EINVAL && more)) {
            continue; // a pair cut by the end of the piece starts the next one
        }
        const uchar b = uchar(*p);
        if (const char16_t single = windowsSingle(b)) {
            *unit++ = single;
            ++p;
            --left;
        } else if (isLead(b) && left >= 2 && isTrail(uchar(p[1]))) {
            // An undefined pair stays one unit of two bytes, each kept as it was.
            *unit++ = char16_t(Escape + b);
            *unit++ = char16_t(Escape + uchar(p[1]));
            p += 2;
            left -= 2;
        } else {
            // A lone lead byte (before a line end, at the end of the file).
            *unit++ = char16_t(Escape + b);
            ++p;
            --left;
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(start + (unit - base));
}

// The length of the longest prefix of `in` made of whole, valid UTF-8 sequences
// (no overlong forms, no surrogates, nothing above U+10FFFF).
qsizetype validUtf8Prefix(const uchar* in, qsizetype n, bool* sawHigh)
{
    qsizetype i = 0;
    while (i < n) {
        const uchar c = in[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        *sawHigh = true;
        int len = 0;
        uchar lo = 0x80;
        uchar hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            lo = c == 0xE0 ? 0xA0 : 0x80;
            hi = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            lo = c == 0xF0 ? 0x90 : 0x80;
            hi = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        if (i + len > n || in[i + 1] < lo || in[i + 1] > hi) {
            return i;
        }
        for (int k = 2; k < len; ++k) {
            if ((in[i + k] & 0xC0) != 0x80) {
                return i;
            }
        }
        i += len;
    }
    return i;
}

void appendUtf8(QString& out, QByteArrayView in)
{
    const auto* bytes = reinterpret_cast<const uchar*>(in.data());
    const qsizetype n = in.size();
    const qsizetype start = out.size();
    // Every byte gives at most one UTF-16 unit.
    out.resize(start + n);
    char16_t* const base = reinterpret_cast<char16_t*>(out.data()) + start;
    char16_t* unit = base;
    // A second BOM at the start is text, not a mark to drop.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    qsizetype pos = 0;
    while (pos < n) {
        bool high = false;
        const qsizetype valid = validUtf8Prefix(bytes + pos, std::min(n - pos, Piece), &high);
        if (valid > 0) {
            unit = reinterpret_cast<char16_t*>(
                decoder.appendToBuffer(reinterpret_cast<QChar*>(unit), in.sliced(pos, valid)));
            pos += valid;
            continue;
        }
        // Not a piece cut inside a sequence (a piece holds at least one whole
        // sequence): a byte that is not UTF-8, kept as it was.
        *unit++ = char16_t(Escape + bytes[pos]);
        ++pos;
    }
    out.resize(start + (unit - base));
}

bool isEscape(QStringView text, qsizetype i)
{
    const char16_t u = text.at(i).unicode();
    return u >= Escape && u <= Escape + 0xFF && (i == 0 || !text.at(i - 1).isHighSurrogate());
}

// Characters that glibc's CP932 does not take as they are: Windows' single bytes,
// byte escapes and every other surrogate, and three that glibc writes with a
// lookalike (U+00A5 as 5C, U+203E as 7E, U+2014 as 815C), which would come back
// as another character.
bool needsCare(char16_t u)
{
    return u == 0x0080 || u == 0x00A5 || u == 0x2014 || u == 0x203E || (u >= 0xF8F0 && u <= 0xF8F3)
        || (u >= 0xD800 && u <= 0xDFFF);
}

} // namespace

Detected detect(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView(Bom))) {
        return {Encoding::Utf8, Bom.size()};
    }
    bool high = false;
    const qsizetype valid =
        validUtf8Prefix(reinterpret_cast<const uchar*>(bytes.data()), bytes.size(), &high);
    return {valid == bytes.size() && high ? Encoding::Utf8 : Encoding::Cp932, 0};
}

void appendDecoded(QString& out, QByteArrayView bytes, Encoding encoding)
{
    if (encoding == Encoding::Utf8) {
        appendUtf8(out, bytes);
    } else {
        appendCp932(out, bytes);
    }
}

QString decodeAs(QByteArrayView bytes, Encoding encoding)
{
    QString out;
    appendDecoded(out, bytes, encoding);
    return out;
}

QString decode(QByteArrayView bytes)
{
    const Detected d = detect(bytes);
    return decodeAs(bytes.sliced(d.bomSize), d.encoding);
}

std::optional<QByteArray> tryCp932(QStringView text)
{
    iconv_t cd = converters().fromUtf16;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QByteArray out;
    out.resize(text.size() * 2);
    char* op = out.data();
    const qsizetype n = text.size();
    const char16_t* const units = text.utf16();
    qsizetype i = 0;
    bool escaped = false;
    while (i < n) {
        qsizetype j = i;
        while (j < n && j - i < Piece && !needsCare(units[j])) {
            ++j;
        }
        if (j > i) {
            char* ip = reinterpret_cast<char*>(const_cast<char16_t*>(units + i));
            size_t il = size_t(j - i) * 2;
            size_t ol = size_t(out.size() - (op - out.data()));
            if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1)) {
                return std::nullopt;
            }
            i = j;
            continue;
        }
        const char16_t u = units[i];
        if (u == 0x0080) {
            *op++ = char(0x80);
        } else if (u == 0xF8F0) {
            *op++ = char(0xA0);
        } else if (u >= 0xF8F1 && u <= 0xF8F3) {
            *op++ = char(0xFD + (u - 0xF8F1));
        } else if (isEscape(text, i)) {
            *op++ = char(u - Escape);
            escaped = true;
        } else {
            return std::nullopt;
        }
        ++i;
    }
    out.resize(op - out.data());
    // An escaped byte comes back only where CP932 leaves it undefined: one read from
    // a UTF-8 file (0xFF, or a lead byte before a trail) would read as a character.
    if (escaped && decodeAs(out, Encoding::Cp932) != text) {
        return std::nullopt;
    }
    return out;
}

QByteArray encodeUtf8(QStringView text)
{
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isEscape(text, i)) {
            out += text.sliced(from, i - from).toUtf8();
            out += char(text.at(i).unicode() - Escape);
            from = i + 1;
        }
    }
    if (from == 0) {
        return text.toUtf8();
    }
    out += text.sliced(from).toUtf8();
    return out;
}

QByteArray encode(QStringView text)
{
    if (std::optional<QByteArray> bytes = tryCp932(text)) {
        if (detect(*bytes).encoding == Encoding::Cp932) {
            return std::move(*bytes);
        }
    }
    return Bom + encodeUtf8(text);
}

} // namespace textcodec
