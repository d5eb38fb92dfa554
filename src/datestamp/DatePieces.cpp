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
    return QString(QChar(names[date.dayOfWeek() - 1]));
}

QString heiseiYear(const QDate& date)
{
    return QString::number(date.year() - 1988);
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
    p.H = datetext::heiseiYear(date);
    p.LongDate = datetext::longDate(date);
    p.W = datetext::weekday(date);
    p.dateText = datetext::shortDate(date);
    return p;
}
