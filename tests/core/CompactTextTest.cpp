#include "core/CompactText.h"
#include "core/HistoryList.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct FormCase
{
    const char* name;
    QString text;
    bool latin1;
    bool ascii;
};

void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.name;
}

class Form : public ::testing::TestWithParam<FormCase>
{
};

// One byte a character exactly when every character is below U+0100; every text
// comes back unit for unit, the lone surrogates of escaped bytes included.
TEST_P(Form, HoldsTheTextInItsSmallestFormAndGivesItBackUnitForUnit)
{
    const FormCase& c = GetParam();
    const CompactText t(c.text);
    EXPECT_EQ(t.isLatin1(), c.latin1);
    EXPECT_EQ(t.isAscii(), c.ascii);
    EXPECT_EQ(t.size(), c.text.size());
    EXPECT_EQ(t.toString(), c.text);
    EXPECT_TRUE(t == c.text);
    EXPECT_TRUE(t == CompactText(c.text));
    if (c.latin1) {
        EXPECT_EQ(t.latin1().size(), c.text.size()); // one byte a character
        EXPECT_TRUE(CompactText::fromLatin1(t.latin1()) == t);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Form,
    ::testing::Values(FormCase{"Ascii", QStringLiteral("plain text\r\n"), true, true},
                      FormCase{"Latin1", QStringLiteral("café ½ ÿ\u00A0"), true, false},
                      FormCase{"C1Control", QStringLiteral("\u0085x\u0080"), true, false},
                      FormCase{"Japanese", QStringLiteral("日本語のテキスト"), false, false},
                      FormCase{"Latin1AndJapanese", QStringLiteral("é日本"), false, false},
                      FormCase{"AboveLatin1", QStringLiteral("\u0100"), false, false},
                      FormCase{"LoneHighSurrogate", QString(QChar(0xD800)) + QLatin1String("ab"), false, false},
                      FormCase{"LoneLowSurrogate", QLatin1String("ab") + QChar(0xDFFF), false, false},
                      FormCase{"ByteEscapes", QString(QChar(0xDC80)) + QChar(0xDCFF) + QLatin1String("x"), false, false},
                      FormCase{"Pair", QString::fromUcs4(U"\U0001F600"), false, false},
                      FormCase{"Empty", QString(), true, true}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

TEST(CompactText, TextsThatDifferAreNotEqual)
{
    EXPECT_FALSE(CompactText(QStringLiteral("abc")) == CompactText(QStringLiteral("abd")));
    EXPECT_FALSE(CompactText(QStringLiteral("abc")) == CompactText(QStringLiteral("ab")));
    EXPECT_FALSE(CompactText(QStringLiteral("é")) == CompactText(QStringLiteral("e")));
    EXPECT_FALSE(CompactText(QStringLiteral("日")) == CompactText(QStringLiteral("月")));
    EXPECT_FALSE(CompactText(QStringLiteral("abc")) == QStringLiteral("abC"));
    EXPECT_FALSE(CompactText(QStringLiteral("日本")) == QStringLiteral("日"));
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
