/*
 * Checks the twelve date captions and the place of the date window as plain calculations, with no
 * window open. Each table row carries a date or a main-window position together with its expected
 * result, and the parameterized tests run once for each row. The caption rows lean towards dates
 * where the formats differ: single-digit months and days, and both sides of an era change. The
 * placement tests work in twips and feed in the main window's corner, two sizes and the screen's
 * top and height.
 */
#include "datestamp/DateTexts.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct DateRow
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    QDate date;
    // Indexed by button number, so the order of the literals matters. A row listing fewer than
    // twelve would leave null pointers at the end.
    std::array<const char16_t*, 12> texts;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on a failure
// instead of its raw bytes.
void PrintTo(const DateRow& row, std::ostream* os)
{
    *os << row.name;
}

class DateTextsTest : public ::testing::TestWithParam<DateRow>
{
};

TEST_P(DateTextsTest, TwelveCaptionsInButtonOrder)
{
    const DateRow& row = GetParam();
    const QStringList captions = datetexts::captions(row.date);
    // An assertion that ends the test, because the loop below indexes the list up to Count.
    ASSERT_EQ(captions.size(), datetexts::Count);
    for (int i = 0; i < datetexts::Count; ++i) {
        EXPECT_EQ(captions.at(i), QString::fromUtf16(row.texts[i])) << "Command(" << i << ")";
    }
}

// The formats differ in zero padding, which 14 November 1998 alone would not show. For 5 January
// 1999 entry 1 pads to 01月05日 while entry 3 gives 1月5日. The era year is unpadded in both era
// styles, as in 平成1年01月08日, and the full-width era text leaves month and day unpadded while the
// full-width western one pads them.
INSTANTIATE_TEST_SUITE_P(
    Dates, DateTextsTest,
    ::testing::Values(
        DateRow{"Sat_14_Nov_1998",
                QDate(1998, 11, 14),
                {u"1998/11/14", u"1998年11月14日", u"98_11_14", u"1998年11月14日", u"平成10年11月14日",
                 u"H10年11月14日", u"平成10年11月14日", u"H10年11月14日", u"土曜日", u"平成１０年１１月１４日",
                 u"１９９８年１１月１４日", u"981114"}},
        DateRow{"Tue_5_Jan_1999",
                QDate(1999, 1, 5),
                {u"1999/01/05", u"1999年01月05日", u"99_01_05", u"1999年1月5日", u"平成11年01月05日",
                 u"H11年01月05日", u"平成11年1月5日", u"H11年1月5日", u"火曜日", u"平成１１年１月５日",
                 u"１９９９年０１月０５日", u"990105"}},
        DateRow{"Fri_1_Jan_1999",
                QDate(1999, 1, 1),
                {u"1999/01/01", u"1999年01月01日", u"99_01_01", u"1999年1月1日", u"平成11年01月01日",
                 u"H11年01月01日", u"平成11年1月1日", u"H11年1月1日", u"金曜日", u"平成１１年１月１日",
                 u"１９９９年０１月０１日", u"990101"}},
        // The era is the one the date belongs to, changing on its first day.
        DateRow{"Sun_20_Dec_2026",
                QDate(2026, 12, 20),
                {u"2026/12/20", u"2026年12月20日", u"26_12_20", u"2026年12月20日", u"令和8年12月20日",
                 u"R8年12月20日", u"令和8年12月20日", u"R8年12月20日", u"日曜日", u"令和８年１２月２０日",
                 u"２０２６年１２月２０日", u"261220"}},
        DateRow{"Tue_30_Apr_2019_last_Heisei_day",
                QDate(2019, 4, 30),
                {u"2019/04/30", u"2019年04月30日", u"19_04_30", u"2019年4月30日", u"平成31年04月30日",
                 u"H31年04月30日", u"平成31年4月30日", u"H31年4月30日", u"火曜日", u"平成３１年４月３０日",
                 u"２０１９年０４月３０日", u"190430"}},
        DateRow{"Wed_1_May_2019_first_Reiwa_day",
                QDate(2019, 5, 1),
                {u"2019/05/01", u"2019年05月01日", u"19_05_01", u"2019年5月1日", u"令和1年05月01日",
                 u"R1年05月01日", u"令和1年5月1日", u"R1年5月1日", u"水曜日", u"令和１年５月１日",
                 u"２０１９年０５月０１日", u"190501"}},
        DateRow{"Sat_7_Jan_1989_last_Showa_day",
                QDate(1989, 1, 7),
                {u"1989/01/07", u"1989年01月07日", u"89_01_07", u"1989年1月7日", u"昭和64年01月07日",
                 u"S64年01月07日", u"昭和64年1月7日", u"S64年1月7日", u"土曜日", u"昭和６４年１月７日",
                 u"１９８９年０１月０７日", u"890107"}},
        DateRow{"Sun_8_Jan_1989_first_Heisei_day",
                QDate(1989, 1, 8),
                {u"1989/01/08", u"1989年01月08日", u"89_01_08", u"1989年1月8日", u"平成1年01月08日",
                 u"H1年01月08日", u"平成1年1月8日", u"H1年1月8日", u"日曜日", u"平成１年１月８日",
                 u"１９８９年０１月０８日", u"890108"}},
        // A two-digit year keeps its leading zero.
        DateRow{"Wed_9_Mar_2005",
                QDate(2005, 3, 9),
                {u"2005/03/09", u"2005年03月09日", u"05_03_09", u"2005年3月9日", u"平成17年03月09日",
                 u"H17年03月09日", u"平成17年3月9日", u"H17年3月9日", u"水曜日", u"平成１７年３月９日",
                 u"２００５年０３月０９日", u"050309"}}),
    [](const ::testing::TestParamInfo<DateRow>& info) { return std::string(info.param.name); });

struct PlacementRow
{
    const char* name;
    int mainTop;
    int expectedTop;
};

void PrintTo(const PlacementRow& row, std::ostream* os)
{
    *os << row.name;
}

class PlacementTest : public ::testing::TestWithParam<PlacementRow>
{
};

// A screen 9000 twips high: its upper third ends at 3000.
TEST_P(PlacementTest, RightEdgeAtTheAtButtonTopOrBottomLevelWithTheMainWindow)
{
    const PlacementRow& row = GetParam();
    // The arguments are main window corner, main window size, date window size, screen top and
    // screen height.
    const QPoint at = datetexts::placement(QPoint(1500, row.mainTop), QSize(7365, 1695), QSize(2580, 5880), 0, 9000);
    // 6900 is the offset of the "@" button's left edge from the main window's left, so x is 1500 +
    // 6900 - 2580 = 5820.
    EXPECT_EQ(at.x(), 1500 + 6900 - 2580);
    EXPECT_EQ(at.y(), row.expectedTop);
}

// The boundary itself counts as lower: 2985 keeps the tops level, while 3000 lines up the bottoms
// and gives 3000 + 1695 - 5880 = -1185, a top above the screen that is returned unclamped.
INSTANTIATE_TEST_SUITE_P(Screen, PlacementTest,
                         ::testing::Values(PlacementRow{"top", 0, 0}, PlacementRow{"justAboveAThird", 2985, 2985},
                                           PlacementRow{"atAThird", 3000, 3000 - 5880 + 1695},
                                           PlacementRow{"bottom", 7305, 7305 - 5880 + 1695}),
                         [](const ::testing::TestParamInfo<PlacementRow>& info) {
                             return std::string(info.param.name);
                         });

TEST(Placement, TheThirdIsCountedFromTheScreensOwnTop)
{
    // A second screen below the first: 2000 twips into it is still its upper third.
    const QPoint at = datetexts::placement(QPoint(0, 11000), QSize(7365, 1380), QSize(2580, 5880), 9000, 9000);
    EXPECT_EQ(at.y(), 11000);
}

} // namespace
