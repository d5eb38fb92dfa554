/*
 * Tests the button palette's text format by writing a set of buttons to memory, comparing the
 * bytes, and reading them back. Each entry's text comes before a separator line that carries its
 * set and button number, so the tests turn on how separators map to indexes 1 to 40. Small helpers
 * build separators, a shared fixture and the write and read steps; the later tests feed hand-made
 * or damaged input to pin down where reading stops and what it leaves untouched.
 */
#include "files/PaletteFile.h"

#include "FileFixtures.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

using palettefile::Buttons;

// Both numbers are padded to two digits, so sep(2, 7) ends in Button02_07, which belongs to index
// 7 + (2 - 1) * 10 = 17.
QString sep(int set, int button)
{
    const QChar zero = QLatin1Char('0');
    return QStringLiteral("*+#$%!+-=Button%1_%2").arg(set, 2, 10, zero).arg(button, 2, 10, zero);
}

// Covers non-ASCII text, an inner line break, plain ASCII and a trailing break; the other entries
// stay empty.
Buttons fixtureButtons()
{
    Buttons b;
    b[1] = QStringLiteral("こんにちは");
    b[2] = QStringLiteral("two\r\nlines");
    b[17] = QStringLiteral("(^_^)");
    b[40] = QStringLiteral("ends with a break\r\n");
    return b;
}

QByteArray written(const Buttons& b)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(palettefile::write(out, b));
    return out.data();
}

// start is taken by value and filled in place, so an entry the input doesn't set keeps the text
// the caller passed in.
Buttons readBack(const QByteArray& bytes, Buttons start = Buttons())
{
    fixtures::Input in(bytes);
    palettefile::read(in, start);
    return start;
}

TEST(PaletteFile, GoldenBytesInCp932WithCrLf)
{
    QStringList lines{QStringLiteral("////////  Nurevo by Tobimaru  ///////")};
    const Buttons b = fixtureButtons();
    for (int s = 1; s <= 4; ++s) {
        for (int n = 1; n <= 10; ++n) {
            const int k = n + (s - 1) * 10;
            if (k == 2) {
                lines << QStringLiteral("two") << QStringLiteral("lines");
            } else if (k == 40) {
                // The trailing break leaves an empty line before the separator; without it the
                // break would be lost on reading.
                lines << QStringLiteral("ends with a break") << QString();
            } else {
                // An unset button still yields one empty line, so no separator directly follows
                // another.
                lines << b[k];
            }
            lines << sep(s, n);
        }
    }
    lines << QStringLiteral("////////        End of FILE     //////////")
          << QStringLiteral("Support:https://www.example.jp/nurevo/");
    const QByteArray bytes = written(b);
    EXPECT_EQ(bytes, fixtures::cp932Lines(lines));
    // Header, 40 entries of which two take two lines, 40 separators, the closing lines.
    EXPECT_EQ(lines.size(), 1 + 42 + 40 + 2);
    // Spot checks on the raw bytes: the header, Shift_JIS text, the separator after entry 17.
    EXPECT_TRUE(bytes.startsWith("////////  Nurevo by Tobimaru  ///////\r\n"
                                 "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\r\n"));
    EXPECT_TRUE(bytes.contains("(^_^)\r\n*+#$%!+-=Button02_07\r\n"));
}

TEST(PaletteFile, RoundTripIsByteIdenticalAlsoInUtf8)
{
    for (const QString& extra : {QStringLiteral("plain"), QStringLiteral("絵文字😀 と 〜")}) {
        Buttons b = fixtureButtons();
        // The emoji has no CP932 encoding, so that round must produce UTF-8 with a byte order
        // mark, while "plain" must not.
        b[33] = extra;
        const QByteArray first = written(b);
        const Buttons back = readBack(first);
        EXPECT_EQ(back, b);
        EXPECT_EQ(written(back), first);
        EXPECT_EQ(first.startsWith("\xEF\xBB\xBF"), extra != QStringLiteral("plain"));
    }
}

// The palette's header is ASCII: buttons of only half-width katakana pairs that are
// valid UTF-8 in CP932 (ﾃｽ is C3 BD) made a file that read back as other characters.
TEST(PaletteFile, ButtonsThatLookLikeUtf8InCp932ReadBackAsThemselves)
{
    Buttons b;
    b[1] = QStringLiteral("ﾃｽ");
    b[38] = QStringLiteral("ﾏｲ ﾌｽ");
    EXPECT_EQ(readBack(written(b)), b);
}

TEST(PaletteFile, EntriesArePlacedByTheirSeparatorNotTheirOrder)
{
    // The first line is skipped as a header whatever it says, and set 2, button 7 lands in entry
    // 17 although it comes before entry 1.
    const Buttons b = readBack(fixtures::cp932Lines({QStringLiteral("anything"), QStringLiteral("seven"), sep(2, 7),
                                                     QStringLiteral("one"), sep(1, 1)}));
    EXPECT_EQ(b[17], QStringLiteral("seven"));
    EXPECT_EQ(b[1], QStringLiteral("one"));
}

TEST(PaletteFile, LoneCrInsideAnEntryComesBackAsCrLfAndLoneLfStays)
{
    // The bytes are joined by hand because the lone CR and lone LF must reach the reader
    // unchanged.
    const Buttons b = readBack(QByteArray("h\r\na\rb\nc\r\n") + sep(1, 3).toLatin1() + "\r\n");
    EXPECT_EQ(b[3], QStringLiteral("a\r\nb\nc"));
}

TEST(PaletteFile, AnEntryLineHoldingTheSeparatorCutsTheEntryThere)
{
    Buttons b;
    // Entry 5 is first read as empty from its own separator, then the embedded one overwrites it
    // with "A", and only "B" is left for entry 10.
    b[10] = QStringLiteral("A\r\n") + sep(1, 5) + QStringLiteral("\r\nB");
    const Buttons back = readBack(written(b));
    EXPECT_EQ(back[5], QStringLiteral("A"));
    EXPECT_EQ(back[10], QStringLiteral("B"));
}

TEST(PaletteFile, TheLaterOfTwoSeparatorsWithTheSameIndexWins)
{
    const Buttons b = readBack(
        fixtures::cp932Lines({QStringLiteral("h"), QStringLiteral("old"), sep(3, 4), QStringLiteral("new"),
                              sep(3, 4)}));
    EXPECT_EQ(b[24], QStringLiteral("new"));
}

struct FaultCase
{
    // Also serves as the generated test's name, so it must be unique and hold only letters and
    // digits.
    const char* name;
    QStringList lines;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class PaletteFault : public ::testing::TestWithParam<FaultCase>
{
};

// Entry 1 is stored, the fault ends the reading, entry 2 keeps its old text.
TEST_P(PaletteFault, EndsTheReadingAndKeepsWhatWasStored)
{
    Buttons start;
    start[2] = QStringLiteral("old");
    QStringList lines{QStringLiteral("h"), QStringLiteral("one"), sep(1, 1)};
    // Had reading continued past the fault, entry 2 would become "two" instead of keeping "old".
    lines << GetParam().lines << QStringLiteral("two") << sep(1, 2);
    const Buttons b = readBack(fixtures::cp932Lines(lines), start);
    EXPECT_EQ(b[1], QStringLiteral("one"));
    EXPECT_EQ(b[2], QStringLiteral("old"));
}

// Set 5 is past the last set, and button 0 of set 1 would give index 0 + 0 * 10 = 0, below the
// first entry.
INSTANTIATE_TEST_SUITE_P(
    Faults, PaletteFault,
    ::testing::Values(FaultCase{"separatorWithNothingCollected", {sep(1, 3)}},
                      FaultCase{"setFive", {QStringLiteral("x"), sep(5, 1)}},
                      FaultCase{"buttonZeroOfSetOne", {QStringLiteral("x"), sep(1, 0)}},
                      FaultCase{"markerInsideALine", {QStringLiteral("abc*+#$%!+-=Button01_03")}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(PaletteFile, NothingAfterTheLastSeparatorBecomesAnEntry)
{
    const Buttons with = readBack(written(fixtureButtons()));
    QByteArray cut = written(fixtureButtons());
    // The chopped text must match the written ending byte for byte in length, so that the data
    // stops right after the fortieth separator.
    cut.chop(int(QByteArray("////////        End of FILE     //////////\r\n"
                            "Support:https://www.example.jp/nurevo/\r\n")
                     .size()));
    EXPECT_EQ(readBack(cut), with);
    EXPECT_EQ(with, fixtureButtons());
}

TEST(PaletteFile, MissingFileChangesNothing)
{
    Buttons b = fixtureButtons();
    palettefile::load(QStringLiteral("/nonexistent/nurevo_BUTTON.txt"), b);
    EXPECT_EQ(b, fixtureButtons());
}

} // namespace
