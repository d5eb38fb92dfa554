#include "history/HistoryModel.h"

#include "core/HistoryList.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct LineCase
{
    const char* name;
    QString entry;
    QString line;
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class DisplayLine : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(DisplayLine, ShowsOneBoundedLine)
{
    EXPECT_EQ(HistoryModel::displayLine(GetParam().entry), GetParam().line);
    // The same from the form the history holds (Latin-1 bytes for most of these).
    EXPECT_EQ(HistoryModel::displayLine(CompactText(GetParam().entry)), GetParam().line);
}

const QString longText = QString(300, QLatin1Char('x'));
// A surrogate pair standing across the cut stays whole.
const QString pairAtCut = QString(255, QLatin1Char('x')) + QStringLiteral("😀tail");

INSTANTIATE_TEST_SUITE_P(
    Entries, DisplayLine,
    ::testing::Values(LineCase{"Empty", QString(), QString()},
                      LineCase{"OneLine", QStringLiteral("こんにちは"), QStringLiteral("こんにちは")},
                      // Entries that differ after their first line look different.
                      LineCase{"CrLf", QStringLiteral("一行目\r\n二行目"), QStringLiteral("一行目⏎二行目")},
                      LineCase{"CrLfOther", QStringLiteral("一行目\r\n二行目が違う"),
                               QStringLiteral("一行目⏎二行目が違う")},
                      LineCase{"LoneLfAndCr", QStringLiteral("a\nb\rc"), QStringLiteral("a⏎b⏎c")},
                      LineCase{"BlankLineInside", QStringLiteral("a\r\n\r\nb"), QStringLiteral("a⏎⏎b")},
                      LineCase{"TrailingBreak", QStringLiteral("abc\r\n"), QStringLiteral("abc⏎")},
                      // Leading blank lines are skipped, blanks inside the first shown line kept.
                      LineCase{"StartsWithBreak", QStringLiteral("\r\nb"), QStringLiteral("b")},
                      LineCase{"StartsWithBlankLines", QStringLiteral("\r\n \r\n\t\u3000\n  本文\r\n次"),
                               QStringLiteral("  本文⏎次")},
                      LineCase{"OnlyBlankLines", QStringLiteral("\r\n \r\n"), QStringLiteral("⏎ ⏎")},
                      LineCase{"Emoji", QStringLiteral("絵文字😀\r\n🎉"), QStringLiteral("絵文字😀⏎🎉")},
                      LineCase{"Long", longText, QString(256, QLatin1Char('x')) + QStringLiteral(" …")},
                      LineCase{"PairAtCut", pairAtCut,
                               QString(255, QLatin1Char('x')) + QStringLiteral("😀 …")}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(HistoryModelTest, FollowsTheListAndKeepsTheFullText)
{
    HistoryList list;
    HistoryModel model(list);
    EXPECT_EQ(model.rowCount(), 0);
    const QString big = QStringLiteral("top\r\n") + QString(1 << 20, QLatin1Char('y'));
    list.append(big);
    list.append(QStringLiteral("b"));
    ASSERT_EQ(model.rowCount(), 2);
    const QString shown = model.data(model.index(0)).toString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("top⏎yyy")));
    EXPECT_EQ(shown.size(), HistoryModel::MaxLineChars + 2);
    EXPECT_EQ(model.data(model.index(1)).toString(), QStringLiteral("b"));
    EXPECT_EQ(list.at(0), big);
    list.removeAt(0);
    EXPECT_EQ(model.rowCount(), 1);
}

// What the search would look at on its first keystroke is done as texts arrive.
TEST(HistoryModelTest, TextsAreReadyForTheSearchWhenTheyArrive)
{
    HistoryList list;
    list.append(QStringLiteral("前からある"));
    HistoryModel model(list);
    list.insert(0, QStringLiteral("か\u3099っこう"));
    list.replace(1, QStringLiteral("置き換えた"));
    QThreadPool::globalInstance()->waitForDone();
    for (const CompactText& t : list.items()) {
        EXPECT_NE(t.searchNote(), 0) << qPrintable(t.toString());
    }
    model.setQuery(QStringLiteral("が"));
    EXPECT_EQ(model.rowCount(), 1);
}

} // namespace
