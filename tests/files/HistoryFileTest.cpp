#include "files/HistoryFile.h"

#include "FileFixtures.h"
#include "core/AppState.h"
#include "core/HistoryList.h"
#include "core/Settings.h"
#include "files/TextFile.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

const QString Sep = QStringLiteral("*+#$%!+-=ago_Divide");
const QString Head = QStringLiteral("\"Nurevo　過去のクリップ内容　byTobimaru\"");

QByteArray written(const QStringList& items)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(historyfile::write(out, items));
    return out.data();
}

QStringList readBack(const QByteArray& bytes, int limit = 50)
{
    fixtures::Input in(bytes);
    HistoryList list;
    historyfile::read(in, list, limit);
    return list.items();
}

TEST(HistoryFile, GoldenBytesOldestFirst)
{
    const QStringList items{QStringLiteral("A"), QStringLiteral("二行\r\nの文"), QString(), QStringLiteral("C\r\n")};
    const QByteArray bytes = written(items);
    EXPECT_EQ(bytes, fixtures::cp932Lines({Head, QStringLiteral("C"), QString(), Sep, QString(), Sep,
                                           QStringLiteral("二行"), QStringLiteral("の文"), Sep, QStringLiteral("A"), Sep}));
    // The ideographic spaces of the header are 81 40 in Shift_JIS.
    EXPECT_TRUE(bytes.startsWith("\"Nurevo\x81\x40"));
    EXPECT_EQ(written({}), fixtures::cp932Lines({Head}));
}

TEST(HistoryFile, WrittenRecordByRecordAsTheWholeTextWouldBe)
{
    // A text CP932 cannot hold turns the whole file into UTF-8, also after earlier
    // records went out in CP932; a text longer than one piece keeps its surrogate pair.
    QString long1 = QString((1 << 20) - 1, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("z");
    const QStringList cases[] = {
        {QStringLiteral("新しい"), QStringLiteral("古い")},
        {QStringLiteral("絵文字😀"), QStringLiteral("古い日本語"), QStringLiteral("ascii")},
        {long1, QStringLiteral("old")},
        {QString(3 << 20, QChar(0x3042))},
    };
    for (const QStringList& items : cases) {
        EXPECT_EQ(written(items), textfile::encodeFile(historyfile::format(items))) << items.size();
    }
}

TEST(HistoryFile, RoundTripKeepsOrderAndBytes)
{
    for (const QString& odd : {QStringLiteral("plain"), QStringLiteral("😀〜")}) {
        const QStringList items{QStringLiteral("A"), odd, QString(), QStringLiteral("x\r\n\r\ny\r\n")};
        const QByteArray first = written(items);
        const QStringList back = readBack(first);
        EXPECT_EQ(back, items);
        EXPECT_EQ(written(back), first);
    }
}

TEST(HistoryFile, LimitBelowTwoLoadsNothing)
{
    const QByteArray file = written({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_TRUE(readBack(file, 0).isEmpty());
    EXPECT_TRUE(readBack(file, 1).isEmpty());
    EXPECT_EQ(readBack(file, 2).size(), 2);
    // No limit is applied while reading: start-up trims afterwards.
    QStringList many;
    for (int i = 0; i < 160; ++i) {
        many << QString::number(i);
    }
    EXPECT_EQ(readBack(written(many), 150), many);
}

TEST(HistoryFile, TheDefaultLimitCountsWhenTheSettingsGaveNone)
{
    AppState state;
    Settings settings;
    EXPECT_EQ(historyfile::readLimit(state, settings), 50);
    settings.rireki_MAX = QStringLiteral("0");
    EXPECT_EQ(historyfile::readLimit(state, settings), 0);
    settings.rireki_MAX = QStringLiteral("150");
    state.RirekiMax = 150;
    EXPECT_EQ(historyfile::readLimit(state, settings), 150);
}

TEST(HistoryFile, FaultsAndOddLines)
{
    // A separator with nothing collected ends the reading; what was inserted stays.
    EXPECT_EQ(readBack(fixtures::cp932Lines({Head, QStringLiteral("A"), Sep, Sep, QStringLiteral("B"), Sep})),
              QStringList{QStringLiteral("A")});
    EXPECT_TRUE(readBack(fixtures::cp932Lines({Head, Sep, QStringLiteral("A"), Sep})).isEmpty());
    // A header alone, and lines after the last separator, give no record.
    EXPECT_TRUE(readBack(fixtures::cp932Lines({Head})).isEmpty());
    EXPECT_EQ(readBack(fixtures::cp932Lines({Head, QStringLiteral("A"), Sep, QStringLiteral("tail")})),
              QStringList{QStringLiteral("A")});
    // A line holding the separator text cuts the text there.
    EXPECT_EQ(readBack(written({QStringLiteral("one\r\nx") + Sep + QStringLiteral("y\r\ntwo")})),
              (QStringList{QStringLiteral("two"), QStringLiteral("one")}));
    // A lone CR becomes CR LF; a lone LF stays.
    EXPECT_EQ(readBack(QByteArray("h\r\na\rb\nc\r\n") + Sep.toLatin1() + "\r\n"),
              QStringList{QStringLiteral("a\r\nb\nc")});
}

} // namespace
