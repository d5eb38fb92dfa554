/*
 * Checks how a date is split into Japanese text pieces, among them the era, its letter and the
 * year within it. The first test takes the form of the pieces, the second the days around the
 * changes of era. The year in an era starts at 1 and counts calendar years, so it goes up on 1
 * January and not on the era's anniversary.
 */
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
    // 1989 is year 1 of 平成, so 1999 gives 1999 - 1988 = 11.
    EXPECT_EQ(p.H, QStringLiteral("11"));
    EXPECT_EQ(p.LongDate, QStringLiteral("1999年1月5日"));
    EXPECT_EQ(p.W, QStringLiteral("火"));
    EXPECT_EQ(p.dateText, QStringLiteral("99/01/05"));
    EXPECT_EQ(datetext::shortTime(QTime(9, 5, 7)), QStringLiteral("09:05"));
    // Only the digits widen; 平成 stays as it is.
    EXPECT_EQ(text::fullWidth(QStringLiteral("平成10")), QStringLiteral("平成１０"));
    EXPECT_EQ(p.Era, QStringLiteral("平成"));
    EXPECT_EQ(p.EraLetter, QStringLiteral("H"));
    EXPECT_EQ(DatePieces::of(QDate(2026, 12, 20)).H, QStringLiteral("8"));
    EXPECT_EQ(DatePieces::of(QDate(1980, 1, 1)).H, QStringLiteral("55"));
    EXPECT_EQ(DatePieces::of(QDate(2026, 12, 20)).W, QStringLiteral("日"));
}

TEST(DatePieces, EraChangesOnItsFirstDay)
{
    struct Row
    {
        QDate date;
        const char16_t* era;
        const char16_t* letter;
        int year;
    };
    // 1989 and 2019 each hold two eras: 7 January 1989 is 昭和 64 (1989 - 1925) and the next day 平成
    // 1 (1989 - 1988).
    const Row rows[] = {
        {QDate(1926, 12, 25), u"昭和", u"S", 1},   {QDate(1988, 12, 31), u"昭和", u"S", 63},
        {QDate(1989, 1, 7), u"昭和", u"S", 64},    {QDate(1989, 1, 8), u"平成", u"H", 1},
        {QDate(2019, 1, 1), u"平成", u"H", 31},    {QDate(2019, 4, 30), u"平成", u"H", 31},
        {QDate(2019, 5, 1), u"令和", u"R", 1},     {QDate(2020, 1, 1), u"令和", u"R", 2},
        {QDate(2026, 12, 21), u"令和", u"R", 8},
    };
    for (const Row& row : rows) {
        const DatePieces p = DatePieces::of(row.date);
        EXPECT_EQ(p.Era, QString::fromUtf16(row.era)) << row.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(p.EraLetter, QString::fromUtf16(row.letter)) << row.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(p.H, QString::number(row.year)) << row.date.toString(Qt::ISODate).toStdString();
    }
}
