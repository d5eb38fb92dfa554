#include "history/HistorySearch.h"

#include "core/HistoryList.h"

#include <gtest/gtest.h>

#include <ios>
#include <ostream>
#include <utility>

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

// Each text remembers whether it folds one by one beyond the search that found
// out; a changed entry is a new text and is looked at afresh. Every find below is
// the first keystroke of a new search, as when the window's search opens again.
TEST(HistorySearchTest, AChangedEntryIsLookedAtAfresh)
{
    HistoryList list;
    list.append(QStringLiteral("かきくけこ"));
    list.append(QStringLiteral("日本"));
    EXPECT_EQ(HistorySearch().find(list.items(), QStringLiteral("が")), QList<int>{});
    // か and a combining voiced mark fold to が together, not one by one.
    list.replace(0, QStringLiteral("か\u3099きくけこ"));
    EXPECT_EQ(HistorySearch().find(list.items(), QStringLiteral("が")), QList<int>{0});
    list.insert(1, QStringLiteral("は\u309Aん"));
    EXPECT_EQ(HistorySearch().find(list.items(), QStringLiteral("ぱ")), QList<int>{1});
    list.replace(0, QStringLiteral("ガ"));
    EXPECT_EQ(HistorySearch().find(list.items(), QStringLiteral("が")), QList<int>{0});
    list.replace(0, QStringLiteral("か\u3099"));
    HistorySearch kept;
    EXPECT_EQ(kept.find(list.items(), QStringLiteral("が")), QList<int>{0});
    // The same texts again, now that each has been looked at once.
    kept.release();
    EXPECT_EQ(kept.find(list.items(), QStringLiteral("が")), QList<int>{0});
    EXPECT_EQ(HistorySearch().find(list.items(), QStringLiteral("ぱ")), QList<int>{1});
    EXPECT_EQ(HistorySearch().find(list.items(), QStringLiteral("本")), QList<int>{2});
}

// Entries looked at in the background as they arrive are found as before, and a
// search that starts before that is done is right as well.
TEST(HistorySearchTest, EntriesLookedAtInTheBackgroundAreFoundAsBefore)
{
    const CompactTexts entries{QStringLiteral("か\u3099き"), QStringLiteral("ガッコウ"), QStringLiteral("café"),
                               QStringLiteral("ｶﾞ"), QStringLiteral("かき①"), QStringLiteral("abc")};
    const QList<int> expected{0, 1, 3};
    {
        HistorySearch s;
        s.prepare(entries); // not waited for
        EXPECT_EQ(s.find(entries, QStringLiteral("が")), expected);
    }
    HistorySearch s;
    s.prepare(entries).waitForFinished();
    for (const CompactText& t : entries) {
        EXPECT_TRUE(t.isLatin1() || t.searchNote() != 0) << qPrintable(t.toString());
    }
    EXPECT_TRUE(s.prepare(entries).isFinished()); // nothing left to look at
    EXPECT_EQ(HistorySearch().find(entries, QStringLiteral("が")), expected);
    EXPECT_EQ(HistorySearch().find(entries, QStringLiteral("1")), QList<int>{4});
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

namespace {

// What a search must find: the entries whose whole folded text holds the folded query.
QList<int> byFoldingEverything(const QStringList& entries, const QString& query)
{
    QList<int> out;
    const QString needle = search::fold(query);
    for (int i = 0; i < entries.size(); ++i) {
        if (query.isEmpty() || search::fold(entries.at(i)).contains(needle)) {
            out.append(i);
        }
    }
    return out;
}

struct SameCase
{
    const char* name;
    QString entry;
    QString query;
};

void PrintTo(const SameCase& c, std::ostream* os)
{
    *os << c.name;
}

class SameAsFolding : public ::testing::TestWithParam<SameCase>
{
};

// The entries compared as they are held (ASCII bytes, UTF-16 that folds one by
// one) find what folding every entry whole finds; each entry stands at every
// place of a sixteen-byte block, where the byte search looks.
TEST_P(SameAsFolding, FindsWhatFoldingTheWholeEntryFinds)
{
    const SameCase& c = GetParam();
    QStringList entries;
    for (int pad = 0; pad < 20; ++pad) {
        entries << QString(pad, QLatin1Char('.')) + c.entry << c.entry + QString(pad, QLatin1Char('.'));
    }
    HistorySearch s;
    const QList<int> expected = byFoldingEverything(entries, c.query);
    EXPECT_EQ(s.find(compacttext::fromStrings(entries), c.query), expected);
    EXPECT_EQ(HistorySearch().find(compacttext::fromStrings(entries), c.query), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameAsFolding,
    ::testing::Values(SameCase{"AsciiLowerByUpper", QStringLiteral("Hello World"), QStringLiteral("WORLD")},
                      SameCase{"AsciiUpperByLower", QStringLiteral("HELLO"), QStringLiteral("hello")},
                      SameCase{"AsciiByFullWidth", QStringLiteral("model abc-12"), QStringLiteral("ＡＢＣ－１２")},
                      SameCase{"AsciiNotByAccented", QStringLiteral("cafe"), QStringLiteral("café")},
                      SameCase{"AsciiNotByKana", QStringLiteral("kana"), QStringLiteral("か")},
                      SameCase{"BacktickIsNotAt", QStringLiteral("x@b@"), QStringLiteral("`b`")},
                      SameCase{"PunctuationFirstAndLast", QStringLiteral("mail: x@B."), QStringLiteral("@b.")},
                      SameCase{"BraceIsNotBracket", QStringLiteral("x[y["), QStringLiteral("{y{")},
                      SameCase{"CaseOfLastLetter", QStringLiteral("abcZ"), QStringLiteral("bcz")},
                      SameCase{"OneCharacter", QStringLiteral("q"), QStringLiteral("Q")},
                      SameCase{"LongerThanEntry", QStringLiteral("ab"), QStringLiteral("abc")},
                      SameCase{"AcrossLineBreak", QStringLiteral("one\r\ntwo"), QStringLiteral("e\r\nT")},
                      SameCase{"Latin1SharpS", QStringLiteral("Straße"), QStringLiteral("STRASSE")},
                      SameCase{"Latin1Accent", QStringLiteral("CAFÉ au lait"), QStringLiteral("café")},
                      SameCase{"Latin1Ordinal", QStringLiteral("1ª vez"), QStringLiteral("1a")},
                      SameCase{"Latin1NoBreakSpace", QStringLiteral("a\u00A0b"), QStringLiteral("a b")},
                      SameCase{"KatakanaByHiragana", QStringLiteral("カタカナ語"), QStringLiteral("かたかな")},
                      SameCase{"HalfWidthByHiragana", QStringLiteral("ｶﾀｶﾅ"), QStringLiteral("かたかな")},
                      SameCase{"HalfWidthVoicedByHiragana", QStringLiteral("ｶﾞｯﾂ"), QStringLiteral("がっつ")},
                      SameCase{"HiraganaByHalfWidthVoiced", QStringLiteral("がっつ"), QStringLiteral("ｶﾞｯﾂ")},
                      SameCase{"CombiningMarkMakesAnotherLetter", QStringLiteral("か\u3099"), QStringLiteral("が")},
                      SameCase{"CombiningMarkIsNotThePlainLetter", QStringLiteral("か\u3099"), QStringLiteral("かx")},
                      SameCase{"QuickLineBesideAnotherLine", QStringLiteral("ｶﾞ\r\nカタ"), QStringLiteral("かた")},
                      SameCase{"FullWidthByAscii", QStringLiteral("型番ＡＢＣ"), QStringLiteral("abc")},
                      SameCase{"EnclosedByPlain", QStringLiteral("①㈱"), QStringLiteral("1(株)")},
                      SameCase{"IdeographicSpace", QStringLiteral("あ　い"), QStringLiteral("あ い")},
                      SameCase{"Surrogates", QString::fromUcs4(U"x\U0001F600y"), QString::fromUcs4(U"\U0001F600y")},
                      SameCase{"LoneSurrogate", QString(QChar(0xDC80)) + QStringLiteral("ab"), QStringLiteral("AB")},
                      SameCase{"NoMatch", QStringLiteral("nothing here"), QStringLiteral("zz")}),
    [](const ::testing::TestParamInfo<SameCase>& info) { return std::string(info.param.name); });

// Seeded texts of the characters of `alphabet`, the same in every run.
class RandomTexts
{
public:
    RandomTexts(QString alphabet, quint32 seed)
        : m_alphabet(std::move(alphabet))
        , m_seed(seed)
    {
    }
    int next(int n)
    {
        m_seed = m_seed * 1664525u + 1013904223u;
        return int((m_seed >> 8) % quint32(n));
    }
    QString text(int maxLength)
    {
        QString t;
        for (int k = next(maxLength + 1); k > 0; --k) {
            t += m_alphabet.at(next(int(m_alphabet.size())));
        }
        return t;
    }

private:
    QString m_alphabet;
    quint32 m_seed;
};

// Random texts of every kind of character the paths tell apart, searched for by
// pieces of them and by random queries, typed on one character at a time.
TEST(HistorySearchTest, RandomTextsFindWhatFoldingEverythingFinds)
{
    const QString alphabet = QStringLiteral("aAbBzZ@`[{09 .\r\néÉßªカかｶﾞﾟーＡａ漢①\u3099\u00A0");
    RandomTexts random(alphabet, 20261221);
    auto next = [&random](int n) { return random.next(n); };
    auto randomText = [&random](int maxLength) { return random.text(maxLength); };
    for (int round = 0; round < 300; ++round) {
        QStringList entries;
        for (int i = next(6) + 1; i > 0; --i) {
            // Some entries ASCII alone, so that the byte path is taken.
            QString t = randomText(40);
            if (next(2)) {
                for (QChar& c : t) {
                    c = c.unicode() < 0x80 ? c : QLatin1Char('a');
                }
            }
            entries << t;
        }
        const QString& some = entries.at(next(int(entries.size())));
        const int from = next(int(some.size()) + 1);
        const QString query = next(3) ? some.mid(from, next(5) + 1) : randomText(3);
        const CompactTexts held = compacttext::fromStrings(entries);
        HistorySearch s;
        for (int typed = 1; typed <= query.size(); ++typed) {
            const QString q = query.first(typed);
            ASSERT_EQ(s.find(held, q), byFoldingEverything(entries, q))
                << "round " << round << " query " << q.toStdString();
        }
    }
}

// Random texts of the characters CP932 holds, held as CP932 bytes, beside the same
// texts held as UTF-16 (a character CP932 lacks after them) and as Latin-1 where
// they can be: every form finds what folding everything finds. The characters
// include codes whose second byte is a lead byte (ぁ, ミ, 院), which a search of
// the bytes must not take for the start of a code.
TEST(HistorySearchTest, EveryFormOfATextFindsWhatFoldingEverythingFinds)
{
    const QString alphabet = QStringLiteral("aAzZ09 .\r\nぁあがミカガ院日本ｶﾊﾞﾟｧーＡａ①∵°±～");
    RandomTexts random(alphabet, 20261222);
    auto next = [&random](int n) { return random.next(n); };
    auto randomText = [&random](int maxLength) { return random.text(maxLength); };
    int cp932 = 0;
    for (int round = 0; round < 300; ++round) {
        QStringList entries;
        for (int i = next(4) + 1; i > 0; --i) {
            const QString t = randomText(60);
            entries << t << t + QStringLiteral("\n\u0100");
        }
        const CompactTexts held = compacttext::fromStrings(entries);
        for (const CompactText& t : held) {
            cp932 += t.isCp932() ? 1 : 0;
        }
        const QString& some = entries.at(next(int(entries.size())));
        const int from = next(int(some.size()) + 1);
        const QString query = next(3) ? some.mid(from, next(5) + 1) : randomText(3);
        HistorySearch s;
        for (int typed = 1; typed <= query.size(); ++typed) {
            const QString q = query.first(typed);
            ASSERT_EQ(s.find(held, q), byFoldingEverything(entries, q))
                << "round " << round << " query " << q.toStdString();
        }
    }
    EXPECT_GT(cp932, 300);
}

// A character that does not fold one by one (‥ folds to "..") after pairs whose
// second byte is a lead byte by value (ぁ), at every place of the blocks a CP932
// text is looked at in: it is seen wherever it stands, and the entry is found.
TEST(HistorySearchTest, ACharacterThatFoldsToMoreIsSeenWhereverItStandsInCp932)
{
    QStringList entries;
    for (int pad = 0; pad < 140; ++pad) {
        for (int pairs = 1; pairs <= 3; ++pairs) {
            for (int after : {0, 70}) {
                entries << QString(pad, QLatin1Char('x')) + QString(pairs, QChar(0x3041)) + QStringLiteral("‥")
                               + QString(after, QLatin1Char('y'));
            }
        }
    }
    const CompactTexts held = compacttext::fromStrings(entries);
    ASSERT_TRUE(held.front().isCp932());
    const QList<int> expected = byFoldingEverything(entries, QStringLiteral(".."));
    EXPECT_EQ(expected.size(), entries.size());
    EXPECT_EQ(HistorySearch().find(held, QStringLiteral("..")), expected);
}

} // namespace
