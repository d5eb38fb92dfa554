/*
 * Holds a string in the first of three forms that gives back every unit: Latin-1 bytes, CP932
 * bytes, or the UTF-16 string itself. The constructor and the from functions must pick the same
 * form for the same text, since equality compares form and bytes without decoding. encodeCp932
 * writes CP932 bytes and fromCp932 checks bytes handed in; eachUnit reads both back for toString,
 * appendCp932 and the comparison with a QString. Sizes count UTF-16 units, not bytes.
 */
#include "core/CompactText.h"

#include "core/Cp932Table.h"

#include <QStringList>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The bits set in any unit of the text: above 0xFF it is not Latin-1, above 0x7F not ASCII.
char16_t unitBits(QStringView text)
{
    const char16_t* p = text.utf16();
    char16_t bits = 0;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        bits |= p[i];
    }
    return bits;
}

bool asciiBytes(QByteArrayView bytes)
{
    unsigned char bits = 0;
    for (const char c : bytes) {
        bits |= static_cast<unsigned char>(c);
    }
    return bits < 0x80;
}

// Calls `f` with each unit of a CP932 text's own bytes, while it returns true.
template<typename F>
bool eachUnit(QByteArrayView bytes, F f)
{
    // A lead byte takes the next byte without testing for the end, so the bytes must not stop
    // inside a pair. fromCp932 refuses such input, and cp932Cut finds a length that avoids it.
    const cp932::Table& table = cp932::Table::instance();
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* const end = p + bytes.size();
    while (p < end) {
        const uchar b = *p++;
        char16_t u = b;
        if (b >= 0x80) {
            u = cp932::isLead(b) ? table.pair(b, *p++) : table.single(b);
        }
        if (!f(u)) {
            return false;
        }
    }
    return true;
}

// The CP932 bytes of a text when CP932 gives back every one of its units as it is;
// false at the first unit it does not.
bool encodeCp932(QStringView text, QByteArray& out)
{
    const cp932::Table& table = cp932::Table::instance();
    const char16_t* const units = text.utf16();
    const qsizetype n = text.size();
    // Two bytes a unit is the worst case, so the writes below need no bounds check.
    QByteArray bytes(n * 2, Qt::Uninitialized);
    auto* const base = reinterpret_cast<uchar*>(bytes.data());
    uchar* w = base;
    qsizetype i = 0;
    while (i < n) {
        const char16_t u = units[i];
        if (u < 0x80) {
#ifdef __SSE2__
            // ASCII eight units at a time.
            if (i + 8 <= n) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
                // A unit above 0x7F leaves a non-zero lane here; only eight zero lanes give the
                // mask 0xFFFF.
                const __m128i high = _mm_and_si128(v, _mm_set1_epi16(short(0xFF80)));
                if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(w), _mm_packus_epi16(v, v));
                    w += 8;
                    i += 8;
                    continue;
                }
            }
#endif
            *w++ = uchar(u);
            ++i;
            continue;
        }
        const std::uint16_t code = table.code(u);
        if (code == 0) {
            // Zero can only mean "no code" here, as U+0000 took the ASCII branch. `out` is still
            // untouched, so the constructor's m_bytes stays empty for the Utf16 form.
            return false;
        }
        // The lead byte goes first: U+3042 has code 0x82A0 and is written as 0x82, 0xA0.
        if (code > 0xFF) {
            *w++ = uchar(code >> 8);
        }
        *w++ = uchar(code);
        ++i;
    }
    bytes.truncate(w - base);
    // Sized for two bytes a unit: what ASCII in it left unused is given back.
    if (bytes.capacity() - bytes.size() > bytes.size() / 16) {
        // For example, 900 ASCII units and 100 two-byte ones fill 1100 of at least 2000 bytes; the
        // 900 spare exceed 1100 / 16 = 68.
        bytes.squeeze();
    }
    out = std::move(bytes);
    return true;
}

} // namespace

CompactText::CompactText(const QString& text)
{
    // ORing the units keeps each high bit, so one test covers the whole text: "é" gives 0xE9 and
    // stays Latin-1 but not ASCII, while a single kana takes it past 0xFF.
    const char16_t bits = unitBits(text);
    if (bits <= 0xFF) {
        m_bytes = text.toLatin1();
        m_size = m_bytes.size();
        m_ascii = bits < 0x80;
        return;
    }
    m_ascii = false;
    m_note = std::make_shared<std::atomic<char>>(char(0));
    if (encodeCp932(text, m_bytes)) {
        m_form = Cp932;
        m_size = text.size();
        return;
    }
    m_utf16 = text; // shared, no copy
    m_form = Utf16;
}

CompactText CompactText::fromLatin1(QByteArrayView bytes)
{
    CompactText t;
    t.m_bytes = bytes.toByteArray();
    t.m_size = t.m_bytes.size();
    t.m_ascii = asciiBytes(bytes);
    return t;
}

CompactText CompactText::fromAscii(QByteArrayView bytes)
{
    // The caller vouches for ASCII: release builds drop this check, and with it the scan that
    // fromLatin1 makes.
    Q_ASSERT(asciiBytes(bytes));
    CompactText t;
    t.m_bytes = bytes.toByteArray();
    t.m_size = t.m_bytes.size();
    return t;
}

std::optional<CompactText> CompactText::fromCp932(QByteArrayView bytes)
{
    // The first pass validates and counts units; only then is the form chosen, by the same limits
    // as in the constructor.
    const cp932::Table& table = cp932::Table::instance();
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* const end = p + bytes.size();
    qsizetype units = 0;
    char16_t bits = 0;
    while (p < end) {
        const uchar b = *p;
        if (b < 0x80) {
#ifdef __SSE2__
            // ASCII sixteen bytes at a time.
            if (end - p >= 16 && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) == 0) {
                // ASCII is left out of `bits`: values below 0x80 cannot change the outcome of
                // either test made on it later.
                p += 16;
                units += 16;
                continue;
            }
#endif
            ++p;
            ++units;
            continue;
        }
        ++units;
        char16_t u = 0;
        std::uint16_t code = b;
        if (cp932::isLead(b)) {
            if (p + 1 == end) {
                // A lead byte with nothing after it is half a character.
                return std::nullopt;
            }
            u = table.pair(b, p[1]);
            code = std::uint16_t(b << 8 | p[1]);
            p += 2;
        } else {
            u = table.single(b);
            ++p;
        }
        // Undefined, or one of two codes of a character, and not the one written.
        if (u == 0 || table.code(u) != code) {
            // What passes is byte for byte what encodeCp932 would write, which lets equality
            // compare bytes.
            return std::nullopt;
        }
        bits |= u;
    }
    CompactText t;
    if (bits <= 0xFF) {
        // CP932 spends two bytes on some Latin-1 characters: ± is 0x81 0x7D but U+00B1, so it
        // shrinks to one byte. Left as Cp932 it would not equal the same text made from a QString.
        t.m_bytes.resize(units);
        char* w = t.m_bytes.data();
        eachUnit(bytes, [&w](char16_t u) {
            *w++ = char(u);
            return true;
        });
        t.m_size = units;
        t.m_ascii = bits < 0x80;
        return t;
    }
    t.m_bytes = bytes.toByteArray();
    t.m_size = units;
    t.m_form = Cp932;
    t.m_ascii = false;
    t.m_note = std::make_shared<std::atomic<char>>(char(0));
    return t;
}

QString CompactText::toString() const
{
    switch (m_form) {
    case Latin1:
        return QString::fromLatin1(m_bytes);
    case Cp932: {
        QString out;
        out.reserve(m_size);
        compacttext::appendCp932(out, m_bytes);
        return out;
    }
    case Utf16:
        break;
    }
    return m_utf16;
}

bool operator==(const CompactText& a, const CompactText& b)
{
    if (a.sharesWith(b)) {
        return true;
    }
    if (a.size() != b.size()) {
        return false;
    }
    // Each text has one form, chosen by the text alone.
    if (a.m_form != b.m_form) {
        return false;
    }
    return a.m_form == CompactText::Utf16 ? a.m_utf16 == b.m_utf16 : a.m_bytes == b.m_bytes;
}

bool operator==(const CompactText& a, const QString& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    switch (a.m_form) {
    case CompactText::Latin1:
        return QLatin1StringView(a.m_bytes) == b;
    case CompactText::Cp932: {
        const auto* p = reinterpret_cast<const char16_t*>(b.constData());
        // The equal sizes checked above keep `p` inside `b`, and the walk stops at the first
        // differing unit.
        return eachUnit(a.m_bytes, [&p](char16_t u) { return u == *p++; });
    }
    case CompactText::Utf16:
        break;
    }
    return a.m_utf16 == b;
}

namespace compacttext {

QStringList toStrings(const CompactTexts& texts)
{
    QStringList out;
    out.reserve(texts.size());
    for (const CompactText& t : texts) {
        out.append(t.toString());
    }
    return out;
}

CompactTexts fromStrings(const QStringList& texts)
{
    CompactTexts out;
    out.reserve(texts.size());
    for (const QString& t : texts) {
        out.append(CompactText(t));
    }
    return out;
}

void appendCp932(QString& out, QByteArrayView bytes)
{
    const qsizetype start = out.size();
    out.resize(start + bytes.size()); // a unit a byte at most
    // Taken after the resize, which may move the data.
    char16_t* const base = reinterpret_cast<char16_t*>(out.data()) + start;
    char16_t* w = base;
    eachUnit(bytes, [&w](char16_t u) {
        *w++ = u;
        return true;
    });
    // Pairs leave a surplus: 0x61 0x82 0xA0 grows the string by three units but writes two.
    out.resize(start + (w - base));
}

qsizetype cp932Cut(QByteArrayView bytes, qsizetype max)
{
    if (max >= bytes.size()) {
        return bytes.size();
    }
    // A byte that is no lead byte ends a code; the lead bytes after it pair up.
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    // `bytes` must start at a code boundary. Trail bytes can look like lead bytes, so the run is
    // counted back: in 0x88 0x9F 0x88 0x9F a max of 3 has three such bytes before it, an odd
    // number, and gives 2; a max of 2 stays 2.
    qsizetype from = max;
    while (from > 0 && cp932::isLead(p[from - 1])) {
        --from;
    }
    return (max - from) % 2 == 0 ? max : max - 1;
}

} // namespace compacttext
