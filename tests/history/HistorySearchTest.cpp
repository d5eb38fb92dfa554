#include "history/HistorySearch.h"

#include <gtest/gtest.h>

#include <ios>
#include <ostream>

namespace {

struct FoldCase
{
    const char* name;
    QString text;
    QString folded;
};

void PrintTo(const FoldCase& c, std::ostream* os)
{
    *os << c.name;
}

class Fold : public ::testing::TestWithParam<FoldCase>
{
};

TEST_P(Fold, GivesTheFormTextsAreComparedIn)
{
    EXPECT_EQ(search::fold(GetParam().text), GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Fold,
    ::testing::Values(FoldCase{"Katakana", QStringLiteral("カタカナ"), QStringLiteral("かたかな")},
                      FoldCase{"HalfWidthKatakana", QStringLiteral("ｶﾀｶﾅ"), QStringLiteral("かたかな")},
                      FoldCase{"HalfWidthVoiced", QStringLiteral("ｶﾞｯﾂﾎﾟｰｽﾞ"), QStringLiteral("がっつぽーず")},
                      FoldCase{"Hiragana", QStringLiteral("かたかな"), QStringLiteral("かたかな")},
                      FoldCase{"FullWidthLatin", QStringLiteral("ＡＢＣ１２３"), QStringLiteral("abc123")},
                      FoldCase{"Upper", QStringLiteral("Nurevo ABC"), QStringLiteral("nurevo abc")},
                      FoldCase{"Enclosed", QStringLiteral("①㈱"), QStringLiteral("1(株)")},
                      FoldCase{"SmallAndVu", QStringLiteral("ヴァヵヶ"), QStringLiteral("ゔぁゕゖ")},
                      FoldCase{"IterationMarks", QStringLiteral("ヽヾ"), QStringLiteral("ゝゞ")},
                      FoldCase{"VoicedWa", QStringLiteral("ヷ"), QStringLiteral("わ\u3099")},
                      FoldCase{"MarksThatStay", QStringLiteral("ー・"), QStringLiteral("ー・")},
                      FoldCase{"Kanji", QStringLiteral("漢字"), QStringLiteral("漢字")},
                      FoldCase{"FullWidthSpace", QStringLiteral("あ　い"), QStringLiteral("あ い")},
                      FoldCase{"Empty", QString(), QString()}),
    [](const ::testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.name); });

struct FindCase
{
    const char* name;
    QString entry;
    QString query;
    bool found;
};

void PrintTo(const FindCase& c, std::ostream* os)
{
    *os << c.name;
}

class Find : public ::testing::TestWithParam<FindCase>
{
};

TEST_P(Find, MatchesAnywhereInTheFoldedEntry)
{
    HistorySearch s;
    const QStringList entries{QStringLiteral("前の行"), GetParam().entry};
    const QList<int> expected = GetParam().found ? QList<int>{1} : QList<int>{};
    EXPECT_EQ(s.find(compacttext::fromStrings(entries), GetParam().query), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, Find,
    ::testing::Values(FindCase{"KatakanaByHalfWidth", QStringLiteral("メモ：カタカナ語"), QStringLiteral("ｶﾀｶﾅ"), true},
                      FindCase{"KatakanaByHiragana", QStringLiteral("カタカナ"), QStringLiteral("かたかな"), true},
                      FindCase{"HalfWidthByKatakana", QStringLiteral("ｶﾀｶﾅ"), QStringLiteral("カタカナ"), true},
                      FindCase{"HalfWidthByHiragana", QStringLiteral("ｶﾀｶﾅ"), QStringLiteral("かたかな"), true},
                      FindCase{"HiraganaByKatakana", QStringLiteral("かたかな"), QStringLiteral("カタカナ"), true},
                      FindCase{"HiraganaByHalfWidth", QStringLiteral("かたかな"), QStringLiteral("ｶﾀｶﾅ"), true},
                      FindCase{"FullWidthByLower", QStringLiteral("型番ＡＢＣ"), QStringLiteral("abc"), true},
                      FindCase{"LowerByFullWidth", QStringLiteral("abc-1"), QStringLiteral("ＡＢＣ"), true},
                      FindCase{"EnclosedByPlain", QStringLiteral("①㈱ヌレボ"), QStringLiteral("1(株)"), true},
                      FindCase{"PlainByEnclosed", QStringLiteral("1(株)ヌレボ"), QStringLiteral("①㈱"), true},
                      FindCase{"AcrossLines", QStringLiteral("一行目\r\n二行目"), QStringLiteral("目\r\n二"), true},
                      FindCase{"VoicedIsAnotherLetter", QStringLiteral("ガラス"), QStringLiteral("から"), false},
                      FindCase{"NoMatch", QStringLiteral("カタログ"), QStringLiteral("かたかな"), false}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

TEST(HistorySearchTest, EmptyQueryFindsEveryEntryInOrder)
{
    HistorySearch s;
    EXPECT_EQ(s.find({QStringLiteral("a"), QString(), QStringLiteral("b")}, QString()), (QList<int>{0, 1, 2}));
}

TEST(HistorySearchTest, FollowsTheListWhileTypingOn)
{
    HistorySearch s;
    CompactTexts entries{QStringLiteral("りんご"), QStringLiteral("リンゴジュース"), QStringLiteral("みかん")};
    EXPECT_EQ(s.find(entries, QStringLiteral("りん")), (QList<int>{0, 1}));
    EXPECT_EQ(s.find(entries, QStringLiteral("りんごじ")), (QList<int>{1}));
    // The watch records a new text on top; the entries keep their texts, not their places.
    entries.prepend(QStringLiteral("ﾘﾝｺﾞｼﾞｬﾑ"));
    EXPECT_EQ(s.find(entries, QStringLiteral("りんごじ")), (QList<int>{0, 2}));
    // An entry edited in place is folded again.
    entries[2] = QStringLiteral("ぶどう");
    EXPECT_EQ(s.find(entries, QStringLiteral("りんご")), (QList<int>{0, 1}));
    // Deleting characters widens the result again.
    EXPECT_EQ(s.find(entries, QStringLiteral("ん")), (QList<int>{0, 1, 3}));
    s.release();
    EXPECT_EQ(s.find(entries, QStringLiteral("ぶ")), (QList<int>{2}));
}

} // namespace

namespace {

// The quick path for common characters gives what normalizing the whole text gives.
TEST(HistorySearchTest, FoldEqualsTheNormalizedFoldForEveryCharacter)
{
    QString all;
    for (char32_t c = 0x20; c < 0x10000; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || c == 0x2028 || c == 0x2029) {
            continue;
        }
        const QString one = QString(QChar(char16_t(c)));
        ASSERT_EQ(search::fold(one), search::foldByNormalization(one)) << "U+" << std::hex << unsigned(c);
        all += one;
        if (c % 64 == 0) {
            all += QStringLiteral("\r\n");
        }
    }
    // Marks that compose with what precedes them, across the quick characters.
    const QString mixed = QStringLiteral("カ\u3099 か\u3099 ｶﾞ e\u0301 ＡＢＣ\r\nかな\nｶﾅ゛゜ ヷ") + all;
    EXPECT_EQ(search::fold(mixed), search::foldByNormalization(mixed));
}

} // namespace
