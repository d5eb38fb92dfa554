/*
 * Checks the main window's geometry, fonts, resizing, strip text and caption drawing on real
 * widgets. Designed places come from a table in twips, looked up by object name and converted with
 * twips::rect, while the window and resize tests compare pixels. The display-height test adds
 * PaletteControls over fakes to drive the window. The last tests grab widgets into images and
 * compare those, because text() can't tell which part of a long text is really drawn.
 */
#include "palette/MainWindow.h"

#include "Fakes.h"
#include "palette/PaletteControls.h"
#include "widgets/Twips.h"

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct Place
{
    const char* name;
    // Fifteen twips make one pixel here: a width of 1020 is 68 pixels.
    int left, top, width, height; // twips
    const char16_t* caption;
};

void PrintTo(const Place& p, std::ostream* os)
{
    *os << p.name;
}

// Names must match the window's object names letter for letter, b_Aao included, or findChild
// returns null and the case stops at its assertion.
const Place places[] = {
    {"seting(1)", 60, 15, 615, 255, u"（１）"},     {"seting(2)", 720, 15, 615, 255, u"（２）"},
    {"seting(3)", 1380, 15, 615, 255, u"（３）"},   {"seting(4)", 2040, 15, 615, 255, u"（４）"},
    {"b_itiran", 2940, 0, 315, 255, u"↓"},          {"b_help", 3465, 0, 255, 255, u"?"},
    {"b_SETTEI", 3720, 0, 255, 255, u"!"},          {"b_end", 4020, 0, 1155, 255, u"終了(&Q)"},
    {"b_Now", 5460, 0, 495, 255, u"Now"},           {"b_Aao", 5460, 240, 495, 255, u"Ago"},
    {"l_Now", 6000, 0, 1170, 210, u""},             {"l_Ago", 6000, 240, 1170, 210, u""},
    {"Command(1)", 60, 360, 1020, 300, u""},        {"Command(2)", 1080, 360, 1020, 300, u""},
    {"Command(3)", 2100, 360, 1020, 300, u""},      {"Command(4)", 3120, 360, 1020, 300, u""},
    {"Command(5)", 4140, 360, 1020, 300, u""},      {"Command(6)", 60, 660, 1020, 300, u""},
    {"Command(7)", 1080, 660, 1020, 300, u""},      {"Command(8)", 2100, 660, 1020, 300, u""},
    {"Command(9)", 3120, 660, 1020, 300, u""},      {"Command(10)", 4140, 660, 1020, 300, u""},
    {"b_Time", 5460, 600, 1420, 315, u""},          {"b_HIDUKE", 6900, 600, 255, 315, u"@"},
    // The strip's height follows the window: 1260 - 1040 at the designed height.
    {"l_NAIYO", 60, 1020, 7095, 220, u""},
};

class ControlPlace : public ::testing::TestWithParam<Place>
{
protected:
    MainWindow window;
};

TEST_P(ControlPlace, StandsAtItsDesignedPlaceWithItsCaption)
{
    const Place& p = GetParam();
    auto* w = window.findChild<QWidget*>(QString::fromLatin1(p.name));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), twips::rect(p.left, p.top, p.width, p.height));
    const QString caption = QString::fromUtf16(p.caption);
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        EXPECT_EQ(b->text(), caption);
        // In a dialog, Enter can press an auto-default button, so the property has to be off.
        EXPECT_FALSE(b->autoDefault());
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        EXPECT_EQ(l->text(), caption);
        // Plain text keeps Qt from interpreting markup in clipboard contents shown by a label.
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
    }
    // Without tracking, Qt sends move events only while a mouse button is held, so plain hovering
    // would go unnoticed.
    EXPECT_TRUE(w->hasMouseTracking());
}

INSTANTIATE_TEST_SUITE_P(MainWindow, ControlPlace, ::testing::ValuesIn(places),
                         [](const ::testing::TestParamInfo<Place>& info) {
                             std::string name = info.param.name;
                             // GoogleTest names can't hold parentheses: Command(1) becomes
                             // Command_1_.
                             for (char& c : name) {
                                 if (c == '(' || c == ')') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

TEST(MainWindow, DesignedClientAreaFontsLineAndTimer)
{
    MainWindow window;
    EXPECT_EQ(window.objectName(), QStringLiteral("F_main"));
    // In twips this is 7245 by 1260, at 15 to the pixel.
    EXPECT_EQ(window.size(), QSize(483, 84));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);

    // font() returns what was asked for, even if it isn't installed; QFontInfo below tells which
    // family was really found.
    const QFont f = window.command(1)->font();
    EXPECT_EQ(f.families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 8.25);
    // Without the Windows font the Japanese fallback renders the captions.
    EXPECT_TRUE(QFontInfo(f).family().startsWith(QStringLiteral("IPA"))
                || QFontInfo(f).family().startsWith(QStringLiteral("Noto")))
        << QFontInfo(f).family().toStdString();

    for (QLabel* l : {window.l_Now(), window.l_Ago()}) {
        EXPECT_EQ(l->alignment(), Qt::AlignHCenter | Qt::AlignTop);
        EXPECT_TRUE(l->wordWrap());
    }

    EXPECT_EQ(window.Line1()->objectName(), QStringLiteral("Line1"));
    EXPECT_EQ(window.Line1()->geometry(), QRect(8, 0, 41, 2));
    EXPECT_EQ(window.Line1()->palette().color(QPalette::Window), QColor(Qt::red));
    // Line1 lies over the top of seting(1), which starts at x 4 and y 1, so mouse events there
    // must pass through to the button.
    EXPECT_TRUE(window.Line1()->testAttribute(Qt::WA_TransparentForMouseEvents));

    EXPECT_EQ(window.Timer1()->objectName(), QStringLiteral("Timer1"));
    // Armed for each minute's start by the program; a coarse timer could fire early.
    EXPECT_TRUE(window.Timer1()->isSingleShot());
    // Qt's coarse timers may be off by up to 5 percent of the interval, which is 3 seconds in a
    // minute.
    EXPECT_EQ(window.Timer1()->timerType(), Qt::PreciseTimer);
}

struct Resize
{
    const char* name;
    QSize asked;    // client pixels
    QSize settled;  // client pixels
    // The expected values are the client height in twips less 1040, divided by 15 and rounded
    // down: 200 pixels give (3000 - 1040) / 15 = 130, and 84 give 220 / 15 = 14. At 63 pixels, 945
    // twips, the difference is negative, so there is no height to derive.
    int stripHeight; // pixels
};

void PrintTo(const Resize& r, std::ostream* os)
{
    *os << r.name;
}

class ResizeRule : public ::testing::TestWithParam<Resize>
{
};

TEST_P(ResizeRule, WidthStaysHeightHasAMinimumStripFollows)
{
    const Resize& r = GetParam();
    MainWindow window;
    // A hidden window gets its resize notification when it is shown.
    window.show();
    window.resize(r.asked);
    // The size is read without running the event loop, so the limits must take effect within the
    // resize call itself.
    EXPECT_EQ(window.size(), r.settled);
    EXPECT_EQ(window.l_NAIYO()->height(), r.stripHeight);
    // The top edge stays at 1020 / 15 = 68 in all the cases; only the bottom edge moves.
    EXPECT_EQ(window.l_NAIYO()->y(), 68);
}

INSTANTIATE_TEST_SUITE_P(MainWindow, ResizeRule,
                         ::testing::Values(Resize{"narrower", {300, 84}, {483, 84}, 14},
                                           Resize{"wider", {700, 84}, {483, 84}, 14},
                                           // At the short height the strip keeps the height it had.
                                           Resize{"belowMinimum", {483, 20}, {483, 63}, 14},
                                           Resize{"taller", {483, 200}, {483, 200}, 130}),
                         [](const ::testing::TestParamInfo<Resize>& info) { return std::string(info.param.name); });

TEST(MainWindow, ShortHeightKeepsTheStripItHadAndTheTallOneRestoresIt)
{
    MainWindow window;
    window.show();
    // Gives the strip (2250 - 1040) / 15 = 80 pixels, not the designed 14, so the checks below can
    // tell a kept strip from a reset one.
    window.resize(483, 150);
    window.applyHeight(false);
    EXPECT_EQ(window.size(), QSize(483, 63));
    EXPECT_EQ(window.l_NAIYO()->height(), 80);
    window.applyHeight(true);
    // The tall height is the designed 84, not the 150 set before the window was shortened.
    EXPECT_EQ(window.size(), QSize(483, 84));
    EXPECT_EQ(window.l_NAIYO()->height(), 14);
}

TEST(MainWindow, ApplyMainHeightHookFollowsTheDisplayChoice)
{
    // The session and services are declared before the window and so outlive it and whatever is
    // destroyed with it.
    FakeSession fs;
    FakeServices services;
    MainWindow window;
    auto* controls = new PaletteControls(paletteModels(fs.session), fs.session.guard, fs.session.tray, window, services, services);
    MainHeightService& mainHeight = *controls;
    fs.session.settings.Option1 = true;
    mainHeight.applyMainHeight();
    EXPECT_EQ(window.height(), 63);
    // Switching back on the same controls shows that the setting is read at the call, not
    // remembered from construction.
    fs.session.settings.Option1 = false;
    mainHeight.applyMainHeight();
    EXPECT_EQ(window.height(), 84);
}

TEST(MainWindow, StripShowsMarkupAsTypedAndAHugeTextByAPrefix)
{
    MainWindow window;
    window.setStripText(QStringLiteral("<b>太字</b>"));
    EXPECT_EQ(window.l_NAIYO()->text(), QStringLiteral("<b>太字</b>"));
    EXPECT_EQ(window.l_NAIYO()->textFormat(), Qt::PlainText);

    window.setStripText(QString(1 << 20, QLatin1Char('x')));
    EXPECT_EQ(window.l_NAIYO()->text().size(), MainWindow::StripMaxChars);

    QString lines;
    // 500 lines of three characters, 1500 in all. For the count below to equal StripMaxLines, that
    // limit can't exceed 500 and its lines must fit within StripMaxChars.
    for (int i = 0; i < 500; ++i) {
        lines += QStringLiteral("行\r\n");
    }
    window.setStripText(lines);
    EXPECT_EQ(window.l_NAIYO()->text().count(QLatin1Char('\n')), MainWindow::StripMaxLines);
}

// The first line a label shows, as pixels.
QImage firstLine(QLabel* label)
{
    const QImage all = label->grab().toImage();
    // QImage::copy fills areas outside the source with blank pixels, so the height is capped for
    // labels lower than a line of text.
    return all.copy(0, 0, all.width(), qMin(all.height(), label->fontMetrics().height()));
}

// The longest beginning of `text` that one line of `width` holds.
QString fittingBeginning(const QString& text, const QFontMetrics& metrics, int width)
{
    qsizetype n = text.size();
    // Measures the whole prefix each time instead of adding up character widths, so kerning
    // counts. If not even one character fits, the result is empty.
    while (n > 0 && metrics.horizontalAdvance(text.left(n)) > width) {
        --n;
    }
    return text.left(n);
}

// A token without break points shows from its beginning: in the centred Now
// and Ago labels, and in the strip after its heading rather than on a hidden
// second line.
TEST(MainWindow, NowAgoAndTheStripShowTheBeginningOfAHash)
{
    const QString hash = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    MainWindow window;
    const struct
    {
        QLabel* label;
        QString heading;
    } rows[] = {{window.l_Now(), QString()},
                {window.l_Ago(), QString()},
                {window.l_NAIYO(), QStringLiteral("現在内容)：")}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label->objectName().toStdString());
        // Set on the label directly, so the cutting in setStripText plays no part here.
        row.label->setText(row.heading + hash);
        const QImage shown = firstLine(row.label);
        const QString begins =
            fittingBeginning(row.heading + hash, row.label->fontMetrics(), row.label->contentsRect().width());
        // At least five characters of the hash must fit after the heading; otherwise a first line
        // with hardly more than the heading could pass.
        ASSERT_GT(begins.size(), row.heading.size() + 4);
        // The same label now draws only the part that fits; equal pixels mean that the long text's
        // first line showed just that beginning.
        row.label->setText(begins);
        EXPECT_EQ(shown, firstLine(row.label)) << begins.toStdString();
    }
}

// Where the caption's ink lies across a button: the columns where it differs
// from the same button without a caption.
std::pair<int, int> inkColumns(QPushButton* button)
{
    const QString caption = button->text();
    const QImage with = button->grab().toImage();
    button->setText(QString());
    const QImage without = button->grab().toImage();
    // Puts the caption back, so the caller's button is left as it was.
    button->setText(caption);
    // Starting values are reversed: if no pixel differs, the result is {width, -1}, with first
    // greater than last.
    int first = with.width();
    int last = -1;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y)) {
                first = qMin(first, x);
                last = qMax(last, x);
            }
        }
    }
    return {first, last};
}

// Eight full-width characters overflow the 68-pixel button: the caption then
// starts inside the left edge and ends inside the right one, never cut at
// both; a caption that fits stays centred.
TEST(MainWindow, ASnippetCaptionThatOverflowsShowsItsBeginningWhole)
{
    MainWindow window;
    QPushButton* b = window.command(1);
    // At 96 dpi, 8.25 points are 11 pixels, so eight full-width characters need about 88.
    b->setText(QStringLiteral("お世話になってお"));
    const auto [first, last] = inkColumns(b);
    EXPECT_GE(first, 2);
    // Together with the check above, ink may lie only in columns 2 to 65 of 68, leaving two free
    // at either side.
    EXPECT_LE(last, b->width() - 3);
    EXPECT_LT(first, b->width() / 4); // from the left
    // The button must still report all eight characters, so any shortening belongs to the drawing
    // alone.
    EXPECT_EQ(b->text(), QStringLiteral("お世話になってお"));

    b->setText(QStringLiteral("(^_^)"));
    const auto [left, right] = inkColumns(b);
    // Compares the free columns on both sides: ink from 20 to 47 on 68 pixels leaves 20 left and
    // 68 - 1 - 47 = 20 right.
    EXPECT_LE(qAbs(left - (b->width() - 1 - right)), 2); // centred
}

} // namespace
