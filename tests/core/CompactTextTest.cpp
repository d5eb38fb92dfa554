#include "core/CompactText.h"
#include "core/HistoryList.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <vector>

namespace {

enum class Held { Latin1, Cp932, Utf16 };

struct FormCase
{
    const char* name;
    QString text;
    Held held;
    bool ascii;
    QByteArray cp932 = {}; // the bytes of a CP932 text
};

void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.name;
}

class Form : public ::testing::TestWithParam<FormCase>
{
};

Held heldAs(const CompactText& t)
{
    return t.isLatin1() ? Held::Latin1 : t.isCp932() ? Held::Cp932 : Held::Utf16;
}

// One byte a character exactly when every character is below U+0100; else CP932
// exactly when CP932 gives every unit back as it was; every text comes back unit
// for unit, the lone surrogates of escaped bytes included.
TEST_P(Form, HoldsTheTextInItsSmallestFormAndGivesItBackUnitForUnit)
{
    const FormCase& c = GetParam();
    const CompactText t(c.text);
    EXPECT_EQ(heldAs(t), c.held);
    EXPECT_EQ(t.isAscii(), c.ascii);
    EXPECT_EQ(t.isUtf16(), c.held == Held::Utf16);
    EXPECT_EQ(t.size(), c.text.size());
    EXPECT_EQ(t.toString(), c.text);
    EXPECT_TRUE(t == c.text);
    EXPECT_TRUE(t == CompactText(QString(c.text.constData(), c.text.size())));
    if (c.held == Held::Latin1) {
        EXPECT_EQ(t.latin1().size(), c.text.size()); // one byte a character
        EXPECT_TRUE(CompactText::fromLatin1(t.latin1()) == t);
    }
    if (c.held == Held::Cp932) {
        EXPECT_EQ(t.cp932(), c.cp932);
        // Its bytes read back as the same text, in the same form.
        const std::optional<CompactText> back = CompactText::fromCp932(t.cp932());
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isCp932());
        EXPECT_TRUE(*back == t);
        EXPECT_EQ(back->toString(), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Form,
    ::testing::Values(
        FormCase{"Ascii", QStringLiteral("plain text\r\n"), Held::Latin1, true},
        FormCase{"Latin1", QStringLiteral("café ½ ÿ\u00A0"), Held::Latin1, false},
        FormCase{"C1Control", QStringLiteral("\u0085x\u0080"), Held::Latin1, false},
        FormCase{"Japanese", QStringLiteral("日本語のテキスト"), Held::Cp932, false,
                 QByteArray("\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67")},
        FormCase{"JapaneseAndAscii", QStringLiteral("a日\r\nb"), Held::Cp932, false, QByteArray("a\x93\xfa\r\nb")},
        // Runs of ASCII longer than the sixteen bytes taken at once, on either side of pairs.
        FormCase{"AsciiRunsBetweenJapanese", QStringLiteral("0123456789abcdef日本0123456789ABCDEFG\r\n本"), Held::Cp932,
                 false, QByteArray("0123456789abcdef\x93\xfa\x96\x7b" "0123456789ABCDEFG\r\n\x96\x7b")},
        FormCase{"HalfWidthKatakana", QStringLiteral("ｶﾀｶﾅ"), Held::Cp932, false, QByteArray("\xb6\xc0\xb6\xc5")},
        FormCase{"Latin1UpperHalfWithJapanese", QStringLiteral("°±日"), Held::Cp932, false,
                 QByteArray("\x81\x8b\x81\x7d\x93\xfa")},
        // The single bytes only Windows reads, as the codec reads them.
        FormCase{"WindowsSingles", QString(QChar(0xF8F0)) + QChar(0xF8F3), Held::Cp932, false, QByteArray("\xa0\xff")},
        // U+2235 has three codes (JIS, NEC, IBM); the text holds the one written.
        FormCase{"DuplicatedCode", QStringLiteral("∵"), Held::Cp932, false, QByteArray("\x81\xe6")},
        // CP932 writes U+301C as the code of U+FF5E, which would come back as another character.
        FormCase{"WrittenAsALookalike", QStringLiteral("〜日"), Held::Utf16, false},
        FormCase{"FullWidthTilde", QStringLiteral("～"), Held::Cp932, false, QByteArray("\x81\x60")},
        FormCase{"Latin1AndJapanese", QStringLiteral("é日本"), Held::Utf16, false},
        FormCase{"NotInCp932AtTheEnd", QStringLiteral("日本語テキスト\u0100"), Held::Utf16, false},
        FormCase{"AboveLatin1", QStringLiteral("\u0100"), Held::Utf16, false},
        FormCase{"LoneHighSurrogate", QString(QChar(0xD800)) + QLatin1String("ab"), Held::Utf16, false},
        FormCase{"LoneLowSurrogate", QLatin1String("ab") + QChar(0xDFFF), Held::Utf16, false},
        FormCase{"ByteEscapes", QString(QChar(0xDC80)) + QChar(0xDCFF) + QLatin1String("x"), Held::Utf16, false},
        FormCase{"ByteEscapeInJapanese", QStringLiteral("日") + QChar(0xDC81), Held::Utf16, false},
        FormCase{"Pair", QString::fromUcs4(U"\U0001F600"), Held::Utf16, false},
        FormCase{"PairInJapanese", QStringLiteral("日本") + QString::fromUcs4(U"\U0001F600"), Held::Utf16, false},
        FormCase{"Empty", QString(), Held::Latin1, true}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

struct BytesCase
{
    const char* name;
    QByteArray bytes;
    bool taken; // as the form of the text they read as
};

void PrintTo(const BytesCase& c, std::ostream* os)
{
    *os << c.name;
}

class FromCp932 : public ::testing::TestWithParam<BytesCase>
{
};

// Bytes are taken as they are only when they are what the text they read as is
// held as; any other bytes are the file reader's to decode.
TEST_P(FromCp932, TakesOnlyTheBytesItsTextIsHeldAs)
{
    const BytesCase& c = GetParam();
    const std::optional<CompactText> t = CompactText::fromCp932(c.bytes);
    ASSERT_EQ(t.has_value(), c.taken);
    if (t) {
        const CompactText again(t->toString());
        EXPECT_EQ(heldAs(again), heldAs(*t));
        EXPECT_TRUE(again == *t);
        EXPECT_EQ(again.cp932(), t->cp932());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, FromCp932,
    ::testing::Values(BytesCase{"Japanese", QByteArray("\x93\xfa\x96\x7b x"), true},
                      BytesCase{"HalfWidth", QByteArray("\xb6\xc0"), true},
                      BytesCase{"Ascii", QByteArray("plain"), true},
                      // Characters below U+0100 only: the text is Latin-1, whatever the file's bytes.
                      BytesCase{"Latin1ByPairs", QByteArray("\x81\x8b\x81\x7d"), true},
                      BytesCase{"WindowsSingle", QByteArray("\x80\xa0"), true},
                      BytesCase{"NecDuplicate", QByteArray("\x87\x9a"), false},
                      BytesCase{"IbmDuplicate", QByteArray("\xfa\x5b"), false},
                      BytesCase{"JisOfTheDuplicate", QByteArray("\x81\xe6"), true},
                      BytesCase{"UndefinedPair", QByteArray("\x85\x40"), false},
                      BytesCase{"LoneLeadAtTheEnd", QByteArray("ab\x93"), false},
                      BytesCase{"LeadBeforeNoTrail", QByteArray("\x93\x0a"), false},
                      BytesCase{"Empty", QByteArray(), true}),
    [](const ::testing::TestParamInfo<BytesCase>& info) { return std::string(info.param.name); });

// Random mixes of characters of every kind, in bounded rounds: each text is held in
// the form its characters give, comes back unit for unit, and two texts are equal
// exactly when their QStrings are.
TEST(CompactText, RandomMixesKeepTheRulesOfTheForms)
{
    const std::vector<QString> pieces = {
        QStringLiteral("a"), QStringLiteral("Z9 "), QStringLiteral("¶"), QStringLiteral("\r\n"), QStringLiteral("é"), QStringLiteral("°"),
        QStringLiteral("\u0080"), QStringLiteral("日"), QStringLiteral("本"), QStringLiteral("の"), QStringLiteral("テ"),
        QStringLiteral("ｶ"), QStringLiteral("ﾞ"), QStringLiteral("∵"), QStringLiteral("≒"), QStringLiteral("纊"),
        QStringLiteral("￢"), QStringLiteral("〜"), QStringLiteral("～"), QStringLiteral("①"), QStringLiteral("Ā"),
        QString(QChar(0xF8F0)), QString(QChar(0xDC81)), QString(QChar(0xD800)), QString::fromUcs4(U"\U0001F600"),
        QString(QChar(0xFFFF))};
    std::mt19937 random(20261221);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    auto make = [&] {
        QString s;
        for (int n = length(random); n > 0; --n) {
            s += pieces[pick(random)];
        }
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        const QString a = make();
        // Often the same text, or one that differs in one place only.
        QString b = round % 3 == 0 ? make() : a;
        if (round % 3 == 1 && !b.isEmpty()) {
            b[std::uniform_int_distribution<qsizetype>(0, b.size() - 1)(random)] = pieces[pick(random)].at(0);
        }
        const CompactText ta(a);
        const CompactText tb(b);
        ASSERT_EQ(ta.toString(), a) << qPrintable(a);
        ASSERT_EQ(ta.size(), a.size());
        char16_t bits = 0;
        for (const QChar c : a) {
            bits |= c.unicode();
        }
        ASSERT_EQ(ta.isLatin1(), bits <= 0xFF) << qPrintable(a);
        if (ta.isCp932()) {
            const std::optional<CompactText> back = CompactText::fromCp932(ta.cp932());
            ASSERT_TRUE(back && back->isCp932() && *back == ta) << qPrintable(a);
        }
        ASSERT_EQ(ta == tb, a == b) << qPrintable(a) << " / " << qPrintable(b);
        ASSERT_EQ(ta == b, a == b) << qPrintable(a) << " / " << qPrintable(b);
        if (a == b) {
            ASSERT_EQ(heldAs(ta), heldAs(tb));
        }
    }
}

TEST(CompactText, TextsThatDifferAreNotEqual)
{
    EXPECT_FALSE(CompactText(QStringLiteral("abc")) == CompactText(QStringLiteral("abd")));
    EXPECT_FALSE(CompactText(QStringLiteral("abc")) == CompactText(QStringLiteral("ab")));
    EXPECT_FALSE(CompactText(QStringLiteral("é")) == CompactText(QStringLiteral("e")));
    EXPECT_FALSE(CompactText(QStringLiteral("日")) == CompactText(QStringLiteral("月")));
    EXPECT_FALSE(CompactText(QStringLiteral("abc")) == QStringLiteral("abC"));
    EXPECT_FALSE(CompactText(QStringLiteral("日本")) == QStringLiteral("日"));
    // One byte each, the same byte, in two forms: ｶ is B6 in CP932, ¶ in Latin-1.
    EXPECT_FALSE(CompactText(QStringLiteral("ｶ")) == CompactText(QStringLiteral("¶")));
    EXPECT_FALSE(CompactText(QStringLiteral("ｶ")) == QStringLiteral("¶"));
    EXPECT_FALSE(CompactText(QStringLiteral("¶")) == QStringLiteral("ｶ"));
}

// Copies share the data, and with it the identity the journal's diff relies on.
TEST(CompactText, CopiesShareOneIdentityEqualTextsMadeApartDoNot)
{
    for (const QString& s : {QStringLiteral("ascii"), QStringLiteral("日本")}) {
        const CompactText a(s);
        const CompactText copy = a;
        EXPECT_TRUE(copy.sharesWith(a));
        const CompactText apart(QString(s.constData(), s.size()));
        EXPECT_FALSE(apart.sharesWith(a));
        EXPECT_TRUE(apart == a);
    }
}

// What a search notes of a text belongs to that text: its copies see it, a text
// made apart (an edit, a replayed record) starts with nothing noted.
TEST(CompactText, CopiesShareTheSearchNoteTextsMadeApartDoNot)
{
    const QString s = QStringLiteral("日本");
    const CompactText a(s);
    EXPECT_EQ(a.searchNote(), 0);
    const CompactText copy = a;
    a.setSearchNote(1);
    EXPECT_EQ(copy.searchNote(), 1);
    EXPECT_EQ(CompactText(QString(s.constData(), s.size())).searchNote(), 0);
    EXPECT_EQ(CompactText(QStringLiteral("月")).searchNote(), 0);
    // Latin-1 texts keep no note: their form tells the search all it needs.
    const CompactText latin1(QStringLiteral("café"));
    latin1.setSearchNote(1);
    EXPECT_EQ(latin1.searchNote(), 0);
}

TEST(CompactText, TheHistoryGivesEachTextBackDecoded)
{
    HistoryList list;
    list.append(QStringLiteral("café"));
    list.append(QStringLiteral("日本"));
    list.append(QString());
    EXPECT_EQ(list.at(0), QStringLiteral("café"));
    EXPECT_TRUE(list.text(0).isLatin1());
    EXPECT_EQ(list.at(1), QStringLiteral("日本"));
    EXPECT_EQ(list.value(2), QString());
    EXPECT_EQ(list.value(3), QString());
}

} // namespace
