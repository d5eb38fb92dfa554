/*
 * Checks how long tokens get extra break points and how button captions are shortened to their
 * width. The break cases measure with a simple character count, so their widths hold whatever font
 * is installed. The layout and caption tests measure with the application's gothic font families
 * instead. In the tables '|' stands for a break point and a final "…" for an elided end, and the
 * tests translate both before comparing.
 */
#include "palette/TextFit.h"

#include "widgets/Fonts.h"

#include <QFont>
#include <QFontMetrics>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Half-width characters one unit wide, every other character two.
int units(const QString& s)
{
    int n = 0;
    // Counts code points, so a surrogate pair is one character of two units. A combining mark
    // counts as well: "e" with an accent mark is 1 + 2 = 3 units.
    for (char32_t c : s.toUcs4()) {
        n += c < 0x80 ? 1 : 2;
    }
    return n;
}

// Since every '|' is replaced, a case's expected text cannot contain a real one.
QString zw(QString s)
{
    return s.replace(QLatin1Char('|'), QChar(textfit::BreakPoint));
}

struct BreakCase
{
    const char* name;
    QString text;
    // Measured in units(), not in pixels.
    int width;
    QString shown; // '|' stands for a break point
};

void PrintTo(const BreakCase& c, std::ostream* os)
{
    *os << c.name;
}

class Breakable : public ::testing::TestWithParam<BreakCase>
{
};

TEST_P(Breakable, BreaksOnlyTokensWiderThanTheLine)
{
    EXPECT_EQ(textfit::breakable(GetParam().text, GetParam().width, units), zw(GetParam().shown));
}

// CRLF, LF and CR each come out as a single line separator: "ab\r\ncd" gives ab, one separator,
// cd.
const QString LS = QString(QChar::LineSeparator);

// Width is not the only ground for breaking. The heading takes 11 units and the 16-digit token 16,
// together 27 of 40, yet that token is broken while the one of 15 characters stays whole.
INSTANTIATE_TEST_SUITE_P(
    Texts, Breakable,
    ::testing::Values(
        BreakCase{"Empty", QString(), 5, QString()},
        BreakCase{"FitsAsItIs", QStringLiteral("abcde"), 5, QStringLiteral("abcde")},
        BreakCase{"HashWiderThanTheLine", QStringLiteral("9f86d081"), 5, QStringLiteral("9|f|8|6|d|0|8|1")},
        BreakCase{"WordsThatFitStayWhole", QStringLiteral("ab cd ef"), 3, QStringLiteral("ab cd ef")},
        // The hover strip's heading, then the token: the token starts on the heading's line.
        BreakCase{"LongTokenThatFitsALine", QStringLiteral("現在内容)：0123456789abcdef"), 40,
                  QStringLiteral("現在内容)：0|1|2|3|4|5|6|7|8|9|a|b|c|d|e|f")},
        BreakCase{"ShorterWordThatFits", QStringLiteral("現在内容)：0123456789abcde"), 40,
                  QStringLiteral("現在内容)：0123456789abcde")},
        BreakCase{"BlanksAfterTheTokenStay", QStringLiteral("abcdefg rest"), 5, QStringLiteral("a|b|c|d|e|f|g rest")},
        BreakCase{"LineBreaks", QStringLiteral("ab\r\ncd\ne\rf"), 5, QStringLiteral("ab") + LS + QStringLiteral("cd") + LS +
                                                                    QStringLiteral("e") + LS + QStringLiteral("f")},
        BreakCase{"TokenBeforeALineBreak", QStringLiteral("abcdef\r\nx"), 4, QStringLiteral("a|b|c|d|e|f") + LS +
                                                                            QStringLiteral("x")},
        // Emoji and Japanese characters are break points of their own.
        BreakCase{"EmojiBreakOnTheirOwn", QStringLiteral("😀😀😀😀"), 3, QStringLiteral("😀😀😀😀")},
        BreakCase{"JapaneseBreaksOnItsOwn", QStringLiteral("お世話になっております。"), 4,
                  QStringLiteral("お世話になっております。")},
        // A character and its combining mark are never parted, nor a surrogate pair.
        BreakCase{"GraphemesStayWhole", QStringLiteral("e\u0301e\u0301e\u0301"), 3,
                  QStringLiteral("e\u0301|e\u0301|e\u0301")},
        BreakCase{"PairsInsideAToken", QStringLiteral("a𝐀b𝐀"), 3, QStringLiteral("a|𝐀|b|𝐀")}),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

// The font for the caption tests; the layout test below builds its own at 9 points.
QFont snippetFont()
{
    QFont font;
    font.setFamilies(fonts::gothic());
    font.setPointSizeF(8.25);
    return font;
}

// With the real font: a 64-character hash in the hover strip's width begins
// on the heading's line, and the Now label's width shows its beginning.
TEST(BreakableLayout, TheFirstLineShowsTheBeginningOfAHash)
{
    const QString hash = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    QFont font;
    font.setFamilies(fonts::gothic());
    font.setPointSizeF(9);
    const QFontMetrics metrics(font);
    const struct
    {
        QString text;
        int width;
        QString begins;
    } rows[] = {{QStringLiteral("現在内容)：") + hash, 473, QStringLiteral("現在内容)：9f86d081")},
                {hash, 78, QStringLiteral("9f86")}};
    // The first row puts the hash behind a heading, the second has it alone in a narrow width.
    for (const auto& row : rows) {
        QTextLayout layout(textfit::breakable(row.text, row.width, metrics), font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        // WordWrap breaks only where a break is allowed, so without the inserted points the whole
        // hash would move to the line after the heading.
        layout.setTextOption(option);
        layout.beginLayout();
        // Only the first line matters here, so no further lines are created.
        QTextLine line = layout.createLine();
        line.setLineWidth(row.width);
        layout.endLayout();
        EXPECT_LE(line.naturalTextWidth(), row.width);
        QString first = layout.text().mid(line.textStart(), line.textLength());
        // The break points lie between the digits and would spoil the comparison with the plain
        // beginning.
        first.remove(QChar(textfit::BreakPoint));
        EXPECT_TRUE(first.startsWith(row.begins)) << first.toStdString();
        // The line has to show more than the expected beginning, not just reach it.
        EXPECT_GT(first.size(), row.begins.size()) << first.toStdString();
    }
}

struct CaptionCase
{
    const char* name;
    QString caption;
    // Slack is relative to the measured caption, so the cases hold for any font; a negative value
    // means the caption is too wide.
    int normalSlack; // normal width = the caption's width + this
    int tightSlack;
    textfit::Caption fitted; // "…" marks an elided end
};

void PrintTo(const CaptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class FitCaption : public ::testing::TestWithParam<CaptionCase>
{
};

TEST_P(FitCaption, ShowsTheBeginningWhole)
{
    const QFontMetrics metrics(snippetFont());
    const CaptionCase& c = GetParam();
    // Measured as a button draws it: the ampersand of an access key takes no width.
    const int width = metrics.size(Qt::TextShowMnemonic, c.caption).width();
    const textfit::Caption fitted =
        textfit::fitCaption(c.caption, width + c.normalSlack, width + c.tightSlack, metrics);
    EXPECT_EQ(fitted.centred, c.fitted.centred);
    // How many characters survive depends on the font, so an elided case checks the beginning, the
    // ellipsis and the width, not the exact text.
    if (c.fitted.text.endsWith(QStringLiteral("…"))) {
        EXPECT_TRUE(fitted.text.endsWith(QStringLiteral("…"))) << fitted.text.toStdString();
        EXPECT_TRUE(fitted.text.startsWith(c.fitted.text.chopped(1))) << fitted.text.toStdString();
        EXPECT_LE(metrics.size(Qt::TextShowMnemonic, fitted.text).width(), width + c.tightSlack);
    } else {
        EXPECT_EQ(fitted.text, c.fitted.text);
    }
}

// Three outcomes: the caption fits the normal width; it is 3 pixels too wide but fits the tight
// width and stays whole and centred; or it fits neither, and is elided and no longer centred.
INSTANTIATE_TEST_SUITE_P(
    Captions, FitCaption,
    ::testing::Values(
        CaptionCase{"Fits", QStringLiteral("(^_^)"), 4, 10, {QStringLiteral("(^_^)"), true}},
        CaptionCase{"FitsWithSmallerMargins", QStringLiteral("お疲れ様です。"), -3, 2,
                    {QStringLiteral("お疲れ様です。"), true}},
        CaptionCase{"OverflowsEvenThen", QStringLiteral("お世話になってお"), -30, -20,
                    {QStringLiteral("お世話…"), false}},
        CaptionCase{"AccessKeyKept", QStringLiteral("&Quit now"), -30, -20, {QStringLiteral("&Q…"), false}},
        CaptionCase{"Empty", QString(), 0, 0, {QString(), true}}),
    [](const ::testing::TestParamInfo<CaptionCase>& info) { return std::string(info.param.name); });

} // namespace
