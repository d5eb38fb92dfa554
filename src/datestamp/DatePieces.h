#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// The date and time texts of the Japanese system, whatever the machine's
// locale: the long date 1998年11月14日, the short date 98/11/14, the short time
// 09:05, the weekday 土, and the year of the Japanese era the date belongs to:
// 令和 from 2019-05-01, 平成 from 1989-01-08, 昭和 before.
struct DatePieces
{
    QString Y;        // 1998
    QString YY;       // 98
    QString MM;       // 01..12
    QString DD;       // 01..31
    QString M;        // 1..12
    QString D;        // 1..31
    QString Era;      // 平成 in 1998
    QString EraLetter; // H in 1998
    QString H;        // year of the era: 10 in 1998
    QString LongDate; // 1998年11月14日
    QString W;        // 土
    QString dateText; // 98/11/14

    static DatePieces of(const QDate& date);
};

namespace datetext {

QString longDate(const QDate& date);
QString shortDate(const QDate& date);
QString shortTime(const QTime& time);
QString weekday(const QDate& date);
struct Era
{
    QString name;   // 令和
    QString letter; // R
    int year;       // 1 in 2019 from May
};

Era era(const QDate& date);

} // namespace datetext
