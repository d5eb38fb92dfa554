#include "history/HistoryModel.h"

#include "core/HistoryList.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>
#include <QTimer>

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

// Enough text that the search runs beside the event loop.
QString bulk(const QString& tail)
{
    return QString(HistoryModel::InlineUpTo, QLatin1Char('x')) + tail;
}

// Runs the event loop until the rows follow the query typed last.
bool settle(HistoryModel& model)
{
    QDeadlineTimer deadline(10000);
    QTimer tick; // wakes the wait below, should the result never come
    tick.start(100);
    while (model.searchPending() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return !model.searchPending();
}

// What the rows show, as list positions; each reset recorded with the query the
// rows are then, against the query typed last.
struct Shown
{
    explicit Shown(HistoryModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model,
                         [this, &model] { resets.append({model.shownQuery(), model.query()}); });
    }
    QList<QPair<QString, QString>> resets;
};

QList<int> rows(const HistoryModel& model)
{
    QList<int> r;
    for (int i = 0; i < model.rowCount(); ++i) {
        r.append(model.realRow(i));
    }
    return r;
}

// Over much text, typing goes on before the search ends: the rows only ever show
// the hits of the query typed last, never those of one typed before it.
TEST(HistoryModelSearch, OnlyTheLatestQueryIsShown)
{
    HistoryList list;
    for (const char* tail : {"apple", "banana", "cherry", "apricot", "grape"}) {
        list.append(bulk(QString::fromLatin1(tail)));
    }
    HistoryModel model(list);
    Shown shown(model);
    model.setQuery(QStringLiteral("ap"));
    EXPECT_TRUE(model.searchPending());
    EXPECT_FALSE(model.searching()) << "the rows stay the whole list until the hits are known";
    EXPECT_EQ(model.rowCount(), 5);
    model.setQuery(QStringLiteral("ban"));
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(rows(model), QList<int>{1});
    for (const auto& [showing, typed] : shown.resets) {
        EXPECT_EQ(showing, typed) << qPrintable(showing);
    }
    // Typing on narrows; back to nothing shows all at once.
    model.setQuery(QStringLiteral("bana"));
    model.setQuery(QStringLiteral("ap"));
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(rows(model), (QList<int>{0, 3, 4}));
    model.setQuery(QStringLiteral("gr"));
    model.setQuery(QString());
    EXPECT_FALSE(model.searching());
    EXPECT_EQ(model.rowCount(), 5);
    ASSERT_TRUE(settle(model));
    EXPECT_FALSE(model.searching()) << "a search that ends after the field emptied shows nothing of its own";
    EXPECT_EQ(model.rowCount(), 5);
    for (const auto& [showing, typed] : shown.resets) {
        EXPECT_EQ(showing, typed) << qPrintable(showing);
    }
}

// A copy arriving, an entry deleted, while a search runs: meanwhile every row
// is an entry of the list as it is now that holds the query shown, and the
// search ends on the new list.
TEST(HistoryModelSearch, AChangeOfTheListMidSearchEndsRight)
{
    HistoryList list;
    for (const char* tail : {"needle one", "hay", "needles two", "needle three", "straw"}) {
        list.append(bulk(QString::fromLatin1(tail)));
    }
    HistoryModel model(list);
    model.setQuery(QStringLiteral("needle"));
    ASSERT_TRUE(settle(model));
    ASSERT_EQ(rows(model), (QList<int>{0, 2, 3}));

    model.setQuery(QStringLiteral("needles"));
    list.insert(0, bulk(QStringLiteral("needles, new")));
    list.removeAt(3); // "needles two"
    list.insert(2, QStringLiteral("short needles"));
    const auto holdsShown = [&] {
        for (int r = 0; r < model.rowCount(); ++r) {
            const QString text = list.at(model.realRow(r));
            if (!text.contains(model.shownQuery())) {
                return false;
            }
            if (model.shownRow(model.realRow(r)) != r) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(holdsShown());
    EXPECT_EQ(rows(model), (QList<int>{1, 4})) << "the hits found before, where they are now";
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.shownQuery(), QStringLiteral("needles"));
    EXPECT_EQ(rows(model), (QList<int>{0, 2}));
    EXPECT_EQ(rows(model), HistorySearch().find(list.items(), QStringLiteral("needles")));

    // The list changes again after the search has ended: it runs again.
    list.insert(0, bulk(QStringLiteral("more needles")));
    EXPECT_TRUE(holdsShown());
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(rows(model), (QList<int>{0, 1, 3}));
}

} // namespace
