#include "datestamp/DatePieces.h"

#include "core/Text.h"

#include <gtest/gtest.h>

TEST(DatePieces, JapaneseFormsWhateverTheLocale)
{
    const DatePieces p = DatePieces::of(QDate(1999, 1, 5));
    EXPECT_EQ(p.Y, QStringLiteral("1999"));
    EXPECT_EQ(p.YY, QStringLiteral("99"));
    EXPECT_EQ(p.MM, QStringLiteral("01"));
    EXPECT_EQ(p.DD, QStringLiteral("05"));
    EXPECT_EQ(p.M, QStringLiteral("1"));
    EXPECT_EQ(p.D, QStringLiteral("5"));
    EXPECT_EQ(p.H, QStringLiteral("11"));
    EXPECT_EQ(p.LongDate, QStringLiteral("1999年1月5日"));
    EXPECT_EQ(p.W, QStringLiteral("火"));
    EXPECT_EQ(p.dateText, QStringLiteral("99/01/05"));
    EXPECT_EQ(datetext::shortTime(QTime(9, 5, 7)), QStringLiteral("09:05"));
    EXPECT_EQ(text::fullWidth(QStringLiteral("平成10")), QStringLiteral("平成１０"));
    // The Heisei count has no limit either way.
    EXPECT_EQ(DatePieces::of(QDate(2026, 12, 20)).H, QStringLiteral("38"));
    EXPECT_EQ(DatePieces::of(QDate(1980, 1, 1)).H, QStringLiteral("-8"));
    EXPECT_EQ(DatePieces::of(QDate(2026, 12, 20)).W, QStringLiteral("日"));
}
