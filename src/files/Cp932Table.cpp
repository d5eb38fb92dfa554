#include "files/Cp932Table.h"

#include "files/TextCodec.h"

#include <array>

namespace textcodec {

namespace {

// CP932 as the codec reads it, one character at a time from a table: glibc's
// converter, which the codec uses, costs most of the reading of a large history.
// The table is made by the codec itself, so it gives the same characters; what it
// has no single character for (an undefined pair, a lone lead byte) leaves the
// record to the codec.
class Cp932Table
{
public:
    static const Cp932Table& instance()
    {
        static const Cp932Table table;
        return table;
    }

    /** False when the record holds a byte sequence only the codec reads right. */
    bool decode(QByteArrayView in, QString& out) const
    {
        out.resize(in.size());
        char16_t* const base = reinterpret_cast<char16_t*>(out.data());
        char16_t* unit = base;
        const auto* p = reinterpret_cast<const uchar*>(in.data());
        const uchar* const end = p + in.size();
        while (p < end) {
            const uchar b = *p;
            if (b < 0x80) {
                *unit++ = b;
                ++p;
                continue;
            }
            char16_t u = 0;
            if (textcodec::isLead(b)) {
                if (p + 1 == end || !(u = m_pairs[size_t(b - 0x80) * 256 + p[1]])) {
                    return false;
                }
                p += 2;
            } else {
                if (!(u = m_singles[b - 0x80])) {
                    return false;
                }
                ++p;
            }
            *unit++ = u;
        }
        out.resize(unit - base);
        return true;
    }

private:
    Cp932Table()
    {
        // Every candidate in one call, each on a line of its own.
        QByteArray all;
        for (int b = 0x80; b <= 0xFF; ++b) {
            all += char(b);
            if (textcodec::isLead(uchar(b))) {
                for (int t = 0; t <= 0xFF; ++t) {
                    all += char(b);
                    all += char(t);
                    all += '\n';
                }
            } else {
                all += '\n';
            }
        }
        const QString text = textcodec::decodeAs(all, textcodec::Encoding::Cp932);
        // A byte that is no character comes back as an escape.
        auto single = [](QStringView piece) {
            return piece.size() == 1 && !textcodec::isEscapeUnit(piece.at(0).unicode())
                       ? piece.at(0).unicode()
                       : char16_t(0);
        };
        // The pieces' own line ends cannot be split by a pair: LF is no second byte.
        qsizetype at = 0;
        auto piece = [&] {
            const qsizetype lf = text.indexOf(QLatin1Char('\n'), at);
            const QStringView v = QStringView(text).sliced(at, (lf < 0 ? text.size() : lf) - at);
            at = lf < 0 ? text.size() : lf + 1;
            return v;
        };
        for (int b = 0x80; b <= 0xFF; ++b) {
            if (textcodec::isLead(uchar(b))) {
                piece(); // the lead byte alone, which is no character
                for (int t = 0; t <= 0xFF; ++t) {
                    const QStringView v = piece();
                    // A pair with a second byte that cannot be one reads as two characters.
                    m_pairs[size_t(b - 0x80) * 256 + size_t(t)] = t == '\n' ? char16_t(0) : single(v);
                }
            } else {
                m_singles[b - 0x80] = single(piece());
            }
        }
    }

    std::array<char16_t, 128> m_singles{};
    std::array<char16_t, 128 * 256> m_pairs{};
};

} // namespace

bool decodeCp932ByTable(QByteArrayView in, QString& out)
{
    return Cp932Table::instance().decode(in, out);
}

} // namespace textcodec
