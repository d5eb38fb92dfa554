#include "core/Cp932Table.h"

#include <iconv.h>

namespace cp932 {

char16_t windowsSingle(unsigned char b)
{
    switch (b) {
    case 0x80:
        return 0x0080;
    case 0xA0:
        return 0xF8F0;
    case 0xFD:
    case 0xFE:
    case 0xFF:
        return char16_t(0xF8F1 + (b - 0xFD));
    default:
        return 0;
    }
}

namespace {

// One character through the converter, as the codec's converter reads and writes it;
// a fresh state each time (CP932 keeps none between characters).
class Converter
{
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != iconv_t(-1)) {
            iconv_close(m_cd);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    /** The output of converting `in` whole, or an empty result when it does not convert. */
    size_t run(const void* in, size_t inSize, void* out, size_t outSize)
    {
        if (m_cd == iconv_t(-1)) {
            return 0;
        }
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* ip = static_cast<char*>(const_cast<void*>(in));
        char* op = static_cast<char*>(out);
        size_t il = inSize;
        size_t ol = outSize;
        if (iconv(m_cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0) {
            return 0;
        }
        return outSize - ol;
    }

private:
    iconv_t m_cd;
};

} // namespace

const Table& Table::instance()
{
    static const Table table;
    return table;
}

Table::Table()
{
    Converter toUtf16(Utf16, "CP932");
    Converter fromUtf16("CP932", Utf16);
    // A code is one character when it converts to exactly one UTF-16 unit that is no
    // surrogate; the codec reads anything else as byte escapes.
    auto read = [&](const unsigned char* bytes, size_t n) -> char16_t {
        char16_t out[4];
        const size_t got = toUtf16.run(bytes, n, out, sizeof out);
        if (got != 2 || (out[0] >= 0xD800 && out[0] <= 0xDFFF)) {
            return 0;
        }
        return out[0];
    };
    // The code written for `u`, when it reads back as `u`.
    auto take = [&](char16_t u, std::uint16_t code) {
        unsigned char out[4];
        const size_t got = fromUtf16.run(&u, sizeof u, out, sizeof out);
        const std::uint16_t written = got == 1 ? out[0] : got == 2 ? std::uint16_t(out[0] << 8 | out[1]) : 0;
        if (written == code) {
            m_codes[u] = code;
        }
    };
    for (int b = 0x80; b <= 0xFF; ++b) {
        const auto lead = static_cast<unsigned char>(b);
        if (isLead(lead)) {
            for (int t = 0x40; t <= 0xFC; ++t) {
                const unsigned char pair[2] = {lead, static_cast<unsigned char>(t)};
                if (t == 0x7F) {
                    continue; // no second byte
                }
                const char16_t u = read(pair, 2);
                m_pairs[size_t(b - 0x80) * 256 + size_t(t)] = u;
                if (u) {
                    take(u, std::uint16_t(b << 8 | t));
                }
            }
        } else if (const char16_t w = windowsSingle(lead)) {
            // The codec reads and writes these itself: the converter has no code for them.
            m_singles[b - 0x80] = w;
            m_codes[w] = lead;
        } else if (const char16_t u = read(&lead, 1)) {
            m_singles[b - 0x80] = u;
            take(u, lead);
        }
    }
    for (char16_t a = 1; a < 0x80; ++a) {
        m_codes[a] = a;
    }
}

bool Table::decode(QByteArrayView in, QString& out) const
{
    out.resize(in.size());
    char16_t* const base = reinterpret_cast<char16_t*>(out.data());
    char16_t* unit = base;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const unsigned char* const end = p + in.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            *unit++ = b;
            ++p;
            continue;
        }
        char16_t u = 0;
        if (isLead(b)) {
            if (p + 1 == end || !(u = pair(b, p[1]))) {
                return false;
            }
            p += 2;
        } else {
            if (!(u = single(b))) {
                return false;
            }
            ++p;
        }
        *unit++ = u;
    }
    out.resize(unit - base);
    return true;
}

} // namespace cp932
