/*
 * Checks the rules beneath the limit box without any dialog: how a number is read from the start
 * of a text, how halves are rounded, and which typed characters are let through. The number tests
 * run from a table, one named case per row.
 */
#include "settings/SettingsLogic.h"

#include "core/Number.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ValueRow
{
    const char* name;
    const char16_t* text;
    double value;
};

void PrintTo(const ValueRow& row, std::ostream* os)
{
    *os << row.name;
}

class NumericValueTest : public ::testing::TestWithParam<ValueRow>
{
};

// Reading stops at the first character that cannot continue the number, but blanks are passed
// over, so " 1 2 " gives 12. An exponent without digits is dropped: "3e" gives 3.
TEST_P(NumericValueTest, LeadingNumberBlanksSkipped)
{
    EXPECT_DOUBLE_EQ(number::value(QString::fromUtf16(GetParam().text)), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NumericValueTest,
    ::testing::Values(ValueRow{"empty", u"", 0}, ValueRow{"digits", u"50", 50}, ValueRow{"pasted", u"12abc", 12},
                      ValueRow{"letterFirst", u"abc12", 0}, ValueRow{"blanks", u" 1 2 ", 12},
                      ValueRow{"fraction", u"7.5x", 7.5}, ValueRow{"exponent", u"1e2", 100},
                      ValueRow{"loneExponent", u"3e", 3}, ValueRow{"sign", u"-5", -5},
                      ValueRow{"pointOnly", u".", 0}, ValueRow{"fullWidthDigits", u"１２", 0}),
    [](const ::testing::TestParamInfo<ValueRow>& info) { return std::string(info.param.name); });

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour)
{
    // 4.5 lies between 4 and 5 and goes down to the even 4, while 5.5 goes up to 6.
    EXPECT_EQ(number::roundHalfEven(4.5), 4);
    EXPECT_EQ(number::roundHalfEven(5.5), 6);
    EXPECT_EQ(number::roundHalfEven(99.5), 100);
    EXPECT_EQ(number::roundHalfEven(98.5), 98);
}

TEST(TypedChars, DigitsAndBackspaceOnly)
{
    for (char c = '0'; c <= '9'; ++c) {
        EXPECT_TRUE(settingslogic::acceptsTypedChar(QLatin1Char(c)));
    }
    // Character code 8 is backspace.
    EXPECT_TRUE(settingslogic::acceptsTypedChar(QChar(8)));
    // The last one is a full-width zero, a digit to Unicode but not accepted here.
    for (QChar c : QStringLiteral("a.-+ ０")) {
        EXPECT_FALSE(settingslogic::acceptsTypedChar(c));
    }
}

} // namespace
