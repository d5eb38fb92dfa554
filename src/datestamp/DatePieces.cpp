#include "datestamp/DatePieces.h"

namespace datetext {

static QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString longDate(const QDate& date)
{
    return QString::number(date.year()) + QStringLiteral("年") + QString::number(date.month()) + QStringLiteral("月")
        + QString::number(date.day()) + QStringLiteral("日");
}

QString shortDate(const QDate& date)
{
    return twoDigits(date.year() % 100) + QLatin1Char('/') + twoDigits(date.month()) + QLatin1Char('/')
        + twoDigits(date.day());
}

QString shortTime(const QTime& time)
{
    return twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute());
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

QString fullWidth(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u == u' ') {
            c = QChar(0x3000);
        } else if (u >= 0x21 && u <= 0x7E) {
            c = QChar(char16_t(u - 0x21 + 0xFF01));
        }
    }
    return out;
}

} // namespace datetext

DatePieces DatePieces::of(const QDate& date)
{
    DatePieces p;
    p.Y = QString::number(date.year());
    p.YY = QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
    p.MM = QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
    p.DD = QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
    p.M = QString::number(date.month());
    p.D = QString::number(date.day());
    p.H = datetext::heiseiYear(date);
    p.LongDate = datetext::longDate(date);
    p.W = datetext::weekday(date);
    p.dateText = datetext::shortDate(date);
    return p;
}
