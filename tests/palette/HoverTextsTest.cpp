/*
 * Checks the strings that hover::text returns for the hover targets, comparing whole texts, with
 * the date passed in so that no result depends on the clock. A table of cases runs through one
 * parameterized test, whose fixture fills a FakeSession with the limit, set number, button texts
 * and now/ago contents that the expected strings quote. Two separate tests vary the set number and
 * the limit, which the table holds fixed.
 */
#include "palette/HoverTexts.h"

#include "Fakes.h"

#include <gtest/gtest.h>

namespace {

using hover::Target;

struct Case
{
    const char* name;
    QDate today;
    Target target;
    // Button or set number for Command and Set; the cases of the other targets pass 0.
    int index;
    const char16_t* expected;
};

// GoogleTest finds this overload through the namespace of Case and prints the name on a failure
// instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const QDate nov14(1998, 11, 14);
// One-digit month and day show the padding: Hiduke expects 99/01/05, while Time expects 1月5日
// without zeros.
const QDate jan5(1999, 1, 5);
const QDate present(2025, 3, 9);

const Case cases[] = {
    {"background", nov14, Target::Background, 0, u""},
    {"strip", nov14, Target::Strip, 0, u"ﾏｳｽﾎﾟｲﾝﾀの下のﾎﾞﾀﾝの説明や登録内容を表示します。設定で消す事が出来ます。"},
    {"help", nov14, Target::Help, 0, u"説明を表示します。"},
    {"end", nov14, Target::End, 0, u"終了してタスクトレイに格納されます。"},
    {"settei", nov14, Target::Settei, 0, u"各種設定を行ないます。この表示も、ここで消す事が出来ます。"},
    {"itiran", nov14, Target::Itiran, 0, u"過去 50　回分のクリップ履歴を表示します。"},
    {"hidukeNov14", nov14, Target::Hiduke, 0, u"現在の日付 ( 98/11/14 ) を、いろいろな書式でクリップボードに読み込めます。"},
    {"hidukeJan5", jan5, Target::Hiduke, 0, u"現在の日付 ( 99/01/05 ) を、いろいろな書式でクリップボードに読み込めます。"},
    {"hidukePresent", present, Target::Hiduke, 0, u"現在の日付 ( 25/03/09 ) を、いろいろな書式でクリップボードに読み込めます。"},
    {"timeNov14", nov14, Target::Time, 0, u"アラームを鳴らす時刻の設定を行なえます。本日は、1998（平成10）年11月14日（土曜日）"},
    {"timeJan5", jan5, Target::Time, 0, u"アラームを鳴らす時刻の設定を行なえます。本日は、1999（平成11）年1月5日（火曜日）"},
    // The era is the one the date belongs to.
    {"timePresent", present, Target::Time, 0, u"アラームを鳴らす時刻の設定を行なえます。本日は、2025（令和7）年3月9日（日曜日）"},
    {"timeLastHeisei", QDate(2019, 4, 30), Target::Time, 0, u"アラームを鳴らす時刻の設定を行なえます。本日は、2019（平成31）年4月30日（火曜日）"},
    {"timeFirstReiwa", QDate(2019, 5, 1), Target::Time, 0, u"アラームを鳴らす時刻の設定を行なえます。本日は、2019（令和1）年5月1日（水曜日）"},
    {"timeShowa", QDate(1989, 1, 7), Target::Time, 0, u"アラームを鳴らす時刻の設定を行なえます。本日は、1989（昭和64）年1月7日（土曜日）"},
    {"now", nov14, Target::Now, 0, u"現在内容)：今の<b>内容</b>"},
    {"ago", nov14, Target::Ago, 0, u"前内容)：前の\r\n内容"},
    {"command3", nov14, Target::Command, 3, u"3】 5文字 ：(^_^)"},
    {"commandEmpty", nov14, Target::Command, 4, u"4】 0文字 ："},
    // CR and LF count one character each; a surrogate pair counts one.
    {"commandLines", nov14, Target::Command, 10, u"10】 6文字 ：a\r\nb😀c"},
    {"set2", nov14, Target::Set, 2, u"分類ボタンの、2 組目の内容を表示しています。"},
};

class HoverText : public ::testing::TestWithParam<Case>
{
protected:
    FakeSession fs;
    void SetUp() override
    {
        Session& s = fs.session;
        s.settings.rireki_MAX = QStringLiteral("50");
        // With set 1, button n reads ButtonText entry n, so entries 3 and 10 below serve the cases
        // with those indexes; entry 4 stays unfilled for commandEmpty.
        s.state.SetNo = 1;
        s.state.ButtonText.set(3, QStringLiteral("(^_^)"));
        // Seven UTF-16 units, since the emoji takes two, yet the expected text counts 6
        // characters.
        s.state.ButtonText.set(10, QStringLiteral("a\r\nb😀c"));
        s.nowAgo.setNow(QStringLiteral("今の<b>内容</b>"));
        s.nowAgo.setAgo(QStringLiteral("前の\r\n内容"));
    }
};

TEST_P(HoverText, ReadsCharacterForCharacter)
{
    const Case& c = GetParam();
    EXPECT_EQ(hover::text(c.target, c.index, fs.session.state, fs.session.settings, fs.session.nowAgo, c.today), QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(HoverTexts, HoverText, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(HoverTexts, CommandDescribesTheEntryOfTheCurrentSet)
{
    FakeSession fs;
    Session& s = fs.session;
    s.state.ButtonText.set(3, QStringLiteral("一組目"));
    // Entry 23 is button 3 of set 3: (3 - 1) * 10 + 3. The heading still shows the button number,
    // 3.
    s.state.ButtonText.set(23, QStringLiteral("三組目"));
    s.state.SetNo = 3;
    EXPECT_EQ(hover::text(Target::Command, 3, s.state, s.settings, s.nowAgo, nov14), QStringLiteral("3】 3文字 ：三組目"));
}

TEST(HoverTexts, ItiranShowsTheLimitTextAsTheSettingsHoldIt)
{
    FakeSession fs;
    fs.session.settings.rireki_MAX = QStringLiteral("7");
    EXPECT_EQ(hover::text(Target::Itiran, 0, fs.session.state, fs.session.settings, fs.session.nowAgo, nov14), QStringLiteral("過去 7　回分のクリップ履歴を表示します。"));
}

} // namespace
