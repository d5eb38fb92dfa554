#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>

// CP932 (Microsoft's table of the Japanese code page, as glibc's converter and the
// text codec read and write it), one character at a time from tables: the
// converter costs most of the reading of a large history, and a history text
// may be held as its CP932 bytes.
namespace cp932 {

/** iconv's name of UTF-16 in this machine's byte order, as QString holds it. */
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
inline constexpr char Utf16[] = "UTF-16LE";
#else
inline constexpr char Utf16[] = "UTF-16BE";
#endif

/** Whether `b` starts a pair. */
inline bool isLead(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

/** The single bytes Windows reads that glibc rejects: 80 as U+0080, A0 and FD-FF as
 *  the private code points U+F8F0-U+F8F3; 0 for any other byte. */
char16_t windowsSingle(unsigned char b);

class Table
{
public:
    static const Table& instance();

    /** The character of a byte from 0x80 that is no lead byte; 0 when it is none. */
    char16_t single(unsigned char b) const { return m_singles[b - 0x80]; }
    /** The character of a pair; 0 when it is none. */
    char16_t pair(unsigned char lead, unsigned char trail) const { return m_pairs[size_t(lead - 0x80) * 256 + trail]; }
    /** The code that writing `u` gives (a byte below 0x100, or lead << 8 | trail),
     *  when that code reads back as `u`; 0 when there is none. ASCII is its own code
     *  (and NUL has none here: callers take ASCII as it is). Where two codes read as
     *  one character (the NEC and IBM duplicates), only the one written is a code. */
    std::uint16_t code(char16_t u) const { return m_codes[u]; }

    /** CP932 `in` decoded as the text codec would: false (and `out` unusable) when
     *  `in` holds a byte sequence only the codec reads right (an undefined pair, a
     *  lone lead byte). */
    bool decode(QByteArrayView in, QString& out) const;

private:
    Table();

    std::array<char16_t, 128> m_singles{};
    std::array<char16_t, 128 * 256> m_pairs{};
    std::array<std::uint16_t, 0x10000> m_codes{};
};

} // namespace cp932
