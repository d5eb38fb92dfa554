/*
 * Breaks a date into the pieces from which the date stamp captions are joined, using fixed
 * characters and separators instead of locale formats. DatePieces::of fills one struct from the
 * datetext functions, which can also be called alone.
 */
#include "datestamp/DatePieces.h"

#include "core/Text.h"

namespace datetext {

QString longDate(const QDate& date)
{
    return QString::number(date.year()) + QStringLiteral("年") + QString::number(date.month()) + QStringLiteral("月")
        + QString::number(date.day()) + QStringLiteral("日");
}

QString shortDate(const QDate& date)
{
    return text::twoDigits(date.year() % 100) + QLatin1Char('/') + text::twoDigits(date.month()) + QLatin1Char('/')
        + text::twoDigits(date.day());
}

QString shortTime(const QTime& time)
{
    return text::twoDigits(time.hour()) + QLatin1Char(':') + text::twoDigits(time.minute());
}

QString weekday(const QDate& date)
{
    static const char16_t names[] = u"月火水木金土日";
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so Saturday, 6, picks index 5, 土. An
    // invalid date gives 0, so callers must pass a valid one.
    return QString(QChar(names[date.dayOfWeek() - 1]));
}

Era era(const QDate& date)
{
    // The era changes on its first day, not at the turn of the year: 2019-04-30
    // is 平成31年, 2019-05-01 is 令和元年, written 令和1年 like every other year.
    if (date >= QDate(2019, 5, 1)) {
        // The number taken off is the year before the era's first, so that the first year counts
        // as 1: 2019 - 2018 = 1.
        return {QStringLiteral("令和"), QStringLiteral("R"), date.year() - 2018};
    }
    if (date >= QDate(1989, 1, 8)) {
        return {QStringLiteral("平成"), QStringLiteral("H"), date.year() - 1988};
    }
    // Reached for every date before 1989-01-08: 1989-01-07 gives 1989 - 1925 = 64.
    return {QStringLiteral("昭和"), QStringLiteral("S"), date.year() - 1925};
}


} // namespace datetext

DatePieces DatePieces::of(const QDate& date)
{
    DatePieces p;
    p.Y = QString::number(date.year());
    p.YY = text::twoDigits(date.year() % 100);
    p.MM = text::twoDigits(date.month());
    p.DD = text::twoDigits(date.day());
    p.M = QString::number(date.month());
    p.D = QString::number(date.day());
    const datetext::Era era = datetext::era(date);
    p.Era = era.name;
    p.EraLetter = era.letter;
    p.H = QString::number(era.year);
    p.LongDate = datetext::longDate(date);
    p.W = datetext::weekday(date);
    p.dateText = datetext::shortDate(date);
    return p;
}
