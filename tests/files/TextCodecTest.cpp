#include "files/TextCodec.h"

#include "core/Cp932Table.h"

#include <gtest/gtest.h>

#include <set>

namespace {

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

QString units(std::initializer_list<char16_t> u)
{
    QString s;
    for (char16_t c : u) {
        s.append(QChar(c));
    }
    return s;
}

std::string show(const QByteArray& b)
{
    return b.toHex(' ').toStdString();
}

std::string show(const QString& s)
{
    std::string out;
    for (QChar c : s) {
        out += QStringLiteral("U+%1 ").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper().toStdString();
    }
    return out;
}

// Codes of Microsoft's CP932 table, read one way and written back the same way.
struct Known
{
    const char* name;
    const char* bytes;
    char16_t unit;
};

const Known KnownCodes[] = {
    {"nul", "00", 0x0000},
    {"sub_1a", "1a", 0x001A},
    {"fs_1c", "1c", 0x001C},
    {"del_7f", "7f", 0x007F},
    {"backslash", "5c", 0x005C},
    {"tilde", "7e", 0x007E},
    {"single_80", "80", 0x0080},
    {"single_a0", "a0", 0xF8F0},
    {"single_fd", "fd", 0xF8F1},
    {"single_fe", "fe", 0xF8F2},
    {"single_ff", "ff", 0xF8F3},
    {"halfwidth_first", "a1", 0xFF61},
    {"halfwidth_last", "df", 0xFF9F},
    {"ideographic_space", "8140", 0x3000},
    {"horizontal_bar", "815c", 0x2015},
    {"fullwidth_tilde", "8160", 0xFF5E},
    {"parallel", "8161", 0x2225},
    {"fullwidth_minus", "817c", 0xFF0D},
    {"cent", "8191", 0xFFE0},
    {"pound", "8192", 0xFFE1},
    {"not", "81ca", 0xFFE2},
    {"hiragana_a", "82a0", 0x3042},
    {"kanji_a", "889f", 0x4E9C},
    {"nec_circled_1", "8740", 0x2460},
    {"nec_roman_1", "8754", 0x2160},
    {"nec_kabushiki", "878a", 0x3231},
    {"ibm_small_roman_1", "fa40", 0x2170},
    {"ibm_kanji", "fa5c", 0x7E8A},
    {"ibm_last", "fc4b", 0x9ED1},
    {"user_defined_first", "f040", 0xE000},
    {"user_defined_last", "f9fc", 0xE757},
};

class Cp932Known : public ::testing::TestWithParam<Known>
{
};

TEST_P(Cp932Known, ReadsAndWritesAsWindows)
{
    const Known& k = GetParam();
    EXPECT_EQ(show(textcodec::decode(hex(k.bytes))), show(units({k.unit})));
    EXPECT_EQ(show(textcodec::encode(units({k.unit}))), show(hex(k.bytes)));
}

INSTANTIATE_TEST_SUITE_P(Table, Cp932Known, ::testing::ValuesIn(KnownCodes),
                         [](const ::testing::TestParamInfo<Known>& info) { return std::string(info.param.name); });

// Characters with two codes are written with the one Windows writes.
struct Written
{
    const char* name;
    char16_t unit;
    const char* bytes;
};

const Written WrittenCodes[] = {
    // The characters Linux input methods type for CP932's glyphs.
    {"wave_dash", 0x301C, "8160"},
    {"double_vertical_line", 0x2016, "8161"},
    {"minus_sign", 0x2212, "817c"},
    {"cent_sign", 0x00A2, "8191"},
    {"pound_sign", 0x00A3, "8192"},
    {"not_sign", 0x00AC, "81ca"},
    // NEC row 13 and the IBM extensions share some characters.
    {"approximately_equal", 0x2252, "81e0"},
    {"identical", 0x2261, "81df"},
    {"integral", 0x222B, "81e7"},
    {"because", 0x2235, "81e6"},
    {"roman_1", 0x2160, "8754"},
    {"small_roman_1", 0x2170, "fa40"},
    {"numero", 0x2116, "8782"},
    {"ibm_kanji", 0x7E8A, "fa5c"},
};

class Cp932Written : public ::testing::TestWithParam<Written>
{
};

TEST_P(Cp932Written, WrittenAsWindowsWritesIt)
{
    const Written& w = GetParam();
    EXPECT_EQ(show(textcodec::encode(units({w.unit}))), show(hex(w.bytes)));
}

INSTANTIATE_TEST_SUITE_P(Table, Cp932Written, ::testing::ValuesIn(WrittenCodes),
                         [](const ::testing::TestParamInfo<Written>& info) { return std::string(info.param.name); });

bool isLead(int b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool isEscape(QChar c)
{
    return c.unicode() >= 0xDC00 && c.unicode() <= 0xDCFF;
}

// The second codes of characters that have two: the NEC-selected IBM rows ED and EE,
// and the IBM codes of characters in NEC row 13 or row 1, which Windows writes there.
bool isSecondCode(int code)
{
    static const std::set<int> nec = {0x8790, 0x8791, 0x8792, 0x8795, 0x8796, 0x8797, 0x879A, 0x879B, 0x879C};
    return (code >= 0xED40 && code <= 0xEEFC) || (code >= 0xFA4A && code <= 0xFA54)
        || (code >= 0xFA58 && code <= 0xFA5B) || nec.count(code) > 0;
}

} // namespace

TEST(TextCodec, EveryDefinedCodeRoundTripsAsWindows)
{
    int singles = 0;
    for (int b = 0; b < 256; ++b) {
        if (isLead(b)) {
            continue;
        }
        const QByteArray bytes(1, char(b));
        const QString text = textcodec::decode(bytes);
        ASSERT_EQ(text.size(), 1) << b;
        ASSERT_FALSE(isEscape(text.at(0))) << b;
        EXPECT_EQ(show(textcodec::encode(text)), show(bytes));
        ++singles;
    }
    EXPECT_EQ(singles, 128 + 63 + 5);

    int pairs = 0;
    int seconds = 0;
    for (int lead = 0; lead < 256; ++lead) {
        if (!isLead(lead)) {
            continue;
        }
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) {
                continue;
            }
            const QByteArray bytes = QByteArray(1, char(lead)) + char(trail);
            const QString text = textcodec::decode(bytes);
            if (text.size() == 2 && isEscape(text.at(0)) && isEscape(text.at(1))) {
                // Undefined: the bytes come back as they were.
                EXPECT_EQ(show(textcodec::encode(text)), show(bytes));
                continue;
            }
            ASSERT_EQ(text.size(), 1) << show(bytes);
            ++pairs;
            const QByteArray written = textcodec::encode(text);
            if (written != bytes) {
                ++seconds;
                EXPECT_TRUE(isSecondCode((lead << 8) | trail)) << show(bytes) << " written as " << show(written);
                EXPECT_EQ(textcodec::decode(written), text);
            }
        }
    }
    // JIS X 0208, NEC row 13, the NEC-selected and the IBM extensions, the user-defined area.
    EXPECT_EQ(pairs, 6879 + 83 + 374 + 388 + 1880);
    EXPECT_EQ(seconds, 374 + 24);
}

TEST(TextCodec, UndefinedBytesSurviveAReadAndAWrite)
{
    const char* const cases[] = {
        "8540",     // a pair in an undefined row
        "81ad",     // an undefined pair in a defined row
        "410d0a",   // plain text around the next cases
        "810d0a42", // a lone lead byte before CR LF
        "4281",     // a lone lead byte at the end
        "817f",     // a lead byte before a byte that is never a trail byte
        "efbbbff09f9880ff", // a byte that is not UTF-8 in a UTF-8 file
    };
    for (const char* c : cases) {
        const QByteArray bytes = hex(c);
        EXPECT_EQ(show(textcodec::encode(textcodec::decode(bytes))), show(bytes)) << c;
    }
    // The line end after a lone lead byte stays a line end.
    EXPECT_EQ(show(textcodec::decode(hex("810d0a"))), show(units({0xDC81, u'\r', u'\n'})));
    EXPECT_EQ(show(textcodec::decode(hex("8540"))), show(units({0xDC85, 0xDC40})));
}

TEST(TextCodec, Cp932WhenEveryCharacterFitsElseUtf8WithBom)
{
    const QString japanese = QStringLiteral("履歴　ｶﾀｶﾅ①～");
    EXPECT_TRUE(textcodec::tryCp932(japanese));
    const QByteArray sjis = textcodec::encode(japanese);
    EXPECT_FALSE(sjis.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(sjis.left(4), QByteArray("\x97\x9A\x97\xF0"));
    EXPECT_EQ(textcodec::decode(sjis), japanese);

    // A wave dash typed on Linux keeps the file in CP932.
    EXPECT_TRUE(textcodec::tryCp932(QStringLiteral("波〜ダッシュ")));

    // No character CP932 has only a lookalike for is written as the lookalike.
    const QString wides[] = {QStringLiteral("絵文字😀"), QStringLiteral("¥100"), QStringLiteral("‾"),
                             QStringLiteral("em—dash"), QString::fromUcs4(U"tag\U000E0041"),
                             units({u'a', 0xD800, u'b'})};
    for (const QString& wide : wides) {
        EXPECT_FALSE(textcodec::tryCp932(wide)) << show(wide);
        const QByteArray bytes = textcodec::encode(wide);
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        if (!wide.contains(QChar(0xD800))) {
            EXPECT_EQ(textcodec::decode(bytes), wide) << show(wide);
        }
    }
}

// Half-width katakana pairs such as ﾃｽ (C3 BD) are valid UTF-8 in CP932: such a text
// is written in UTF-8 with a mark, so that it reads back as itself.
TEST(TextCodec, Cp932ThatReadsAsUtf8IsWrittenAsUtf8)
{
    for (const QString& text : {QStringLiteral("ﾃｽ"), QStringLiteral("ﾏｲ ascii ﾃｽ\r\n"), QStringLiteral("\r\nﾌｽ\r\n")}) {
        const QByteArray bytes = textcodec::encode(text);
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << show(text);
        EXPECT_EQ(textcodec::decode(bytes), text) << show(text);
    }
    // Any pair that is not valid UTF-8 keeps the file in CP932.
    for (const QString& text : {QStringLiteral("ﾃｽﾄ"), QStringLiteral("ﾎﾞﾀﾝ"), QStringLiteral("ﾃｽ　全角")}) {
        EXPECT_FALSE(textcodec::encode(text).startsWith("\xEF\xBB\xBF")) << show(text);
        EXPECT_EQ(textcodec::decode(textcodec::encode(text)), text) << show(text);
    }
}

// Bytes a UTF-8 file holds that are no UTF-8 read as escapes; CP932 defines some of
// them (0xFF, a lead byte before a trail): such a text is written in UTF-8 again.
TEST(TextCodec, EscapesFromAUtf8FileAreNotWrittenAsCp932Characters)
{
    for (const char* bytes : {"ff", "82a0", "8241", "41fd42", "e3"}) {
        const QByteArray file = hex("efbbbf") + QStringLiteral("ヘ").toUtf8() + hex(bytes);
        const QString text = textcodec::decode(file);
        EXPECT_EQ(textcodec::decode(textcodec::encode(text)), text) << bytes;
    }
    // Escapes of bytes CP932 leaves undefined stay CP932.
    const QByteArray undefined = QByteArray("a") + hex("8240");
    EXPECT_EQ(textcodec::encode(textcodec::decode(undefined)), undefined);
}

TEST(TextCodec, Utf8WithoutBomWhenTheWholeFileIsValidAndNotAscii)
{
    struct Case
    {
        QByteArray bytes;
        textcodec::Encoding encoding;
    };
    const Case cases[] = {
        {QStringLiteral("ヘルプ\r\n").toUtf8(), textcodec::Encoding::Utf8},
        {QByteArray("plain ascii\r\n"), textcodec::Encoding::Cp932},
        {QByteArray(), textcodec::Encoding::Cp932},
        {hex("8367836e"), textcodec::Encoding::Cp932},                         // CP932 トハ
        {QStringLiteral("ヘルプ").toUtf8() + hex("82a0"), textcodec::Encoding::Cp932}, // one CP932 pair
        {hex("c0af"), textcodec::Encoding::Cp932},                             // overlong
        {hex("eda080"), textcodec::Encoding::Cp932},                           // surrogate
        {hex("e381"), textcodec::Encoding::Cp932},                             // cut at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textcodec::detect(c.bytes).encoding, c.encoding) << show(c.bytes);
        EXPECT_EQ(textcodec::detect(c.bytes).bomSize, 0);
    }
    EXPECT_EQ(textcodec::decode(QStringLiteral("ヘルプ\r\n").toUtf8()), QStringLiteral("ヘルプ\r\n"));
    EXPECT_EQ(textcodec::detect(hex("efbbbf41")).bomSize, 3);
    // A second mark after the first is text.
    EXPECT_EQ(textcodec::decode(hex("efbbbfefbbbf41")), units({0xFEFF, u'A'}));
}

TEST(TextCodec, PiecesSplitAtLineEndsDecodeAsTheWhole)
{
    // Lines of pairs, an undefined pair and a lone lead byte: split anywhere at a line
    // end, the pieces give the same text.
    QByteArray all;
    for (int i = 0; i < 3000; ++i) {
        all += hex("82a0889f") + QByteArray::number(i) + (i % 7 == 0 ? hex("81") : QByteArray()) + "\r\n";
    }
    all += hex("8540");
    const QString whole = textcodec::decode(all);
    QString pieced;
    qsizetype from = 0;
    while (from < all.size()) {
        qsizetype end = all.indexOf('\n', from);
        end = end < 0 ? all.size() : end + 1;
        textcodec::appendDecoded(pieced, QByteArrayView(all).sliced(from, end - from), textcodec::Encoding::Cp932);
        from = end;
    }
    EXPECT_EQ(pieced, whole);
    EXPECT_EQ(textcodec::encode(whole), all);
}

TEST(TextCodec, DecodesPastEveryPieceBoundary)
{
    // More than one converter piece, with pairs standing across each boundary.
    for (const QByteArray& unit : {hex("82a0"), QStringLiteral("あ").toUtf8()}) {
        QByteArray big = "x";
        while (big.size() < 3 * (1 << 20) + 10) {
            big += unit;
        }
        const QString text = textcodec::decode(big);
        EXPECT_EQ(text.size(), 1 + (big.size() - 1) / unit.size());
        EXPECT_EQ(text.count(QStringLiteral("あ")), (big.size() - 1) / unit.size());
    }
}

// The table a history text's CP932 form is held and read by is the codec's own:
// every byte and pair reads as the codec reads it, and a character has a code
// exactly when the codec writes it as that code and reads that code back as it.
TEST(TextCodec, TheCp932TableReadsAndWritesAsTheCodec)
{
    const cp932::Table& table = cp932::Table::instance();
    for (int b = 0x80; b <= 0xFF; ++b) {
        const auto lead = uchar(b);
        if (!cp932::isLead(lead)) {
            const QString text = textcodec::decodeAs(QByteArray(1, char(b)), textcodec::Encoding::Cp932);
            const char16_t u = text.size() == 1 && !isEscape(text.at(0)) ? text.at(0).unicode() : char16_t(0);
            EXPECT_EQ(table.single(lead), u) << b;
            continue;
        }
        for (int t = 0; t <= 0xFF; ++t) {
            const QByteArray bytes = QByteArray(1, char(b)) + char(t);
            const QString text = textcodec::decodeAs(bytes, textcodec::Encoding::Cp932);
            const char16_t u = text.size() == 1 && !isEscape(text.at(0)) ? text.at(0).unicode() : char16_t(0);
            EXPECT_EQ(table.pair(lead, uchar(t)), u) << show(bytes);
        }
    }
    int codes = 0;
    for (int u = 0x80; u <= 0xFFFF; ++u) {
        const QString text{QChar(char16_t(u))};
        if (u >= 0xD800 && u <= 0xDFFF) {
            // A byte escape reads back from CP932 as itself, but as no character of it.
            EXPECT_EQ(table.code(char16_t(u)), 0) << u;
            continue;
        }
        const std::optional<QByteArray> written = textcodec::tryCp932(text);
        const bool readsBack =
            written && textcodec::decodeAs(*written, textcodec::Encoding::Cp932) == text;
        const std::uint16_t code = table.code(char16_t(u));
        ASSERT_EQ(code != 0, readsBack) << u;
        if (code) {
            ++codes;
            const QByteArray bytes =
                code > 0xFF ? QByteArray(1, char(code >> 8)) + char(code & 0xFF) : QByteArray(1, char(code));
            EXPECT_EQ(show(bytes), show(*written)) << u;
        }
    }
    // Every defined code but the second codes of the characters that have two.
    EXPECT_EQ(codes, 63 + 5 + 6879 + 83 + 374 + 388 + 1880 - (374 + 24));
}
