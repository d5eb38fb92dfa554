/*
 * Joins the pieces of a date into the button captions and works out where the date window goes.
 * Both are plain calculations on their arguments, with no window touched.
 */
#include "datestamp/DateTexts.h"

#include "core/Text.h"
#include "datestamp/DatePieces.h"

namespace datetexts {

QStringList captions(const QDate& date)
{
    const DatePieces p = DatePieces::of(date);
    const QString nen = QStringLiteral("年");
    const QString tuki = QStringLiteral("月");
    const QString hi = QStringLiteral("日");
    const QString era = p.Era;
    const QString letter = p.EraLetter;
    // The position in this list is the button number, and the window reads Count entries, so the
    // two must change together. For 2024-05-03 entry 4 is 令和6年05月03日 and entry 6, without padding,
    // 令和6年5月3日.
    return {
        p.Y + QLatin1Char('/') + p.MM + QLatin1Char('/') + p.DD,
        p.Y + nen + p.MM + tuki + p.DD + hi,
        p.YY + QLatin1Char('_') + p.MM + QLatin1Char('_') + p.DD,
        p.LongDate,
        era + p.H + nen + p.MM + tuki + p.DD + hi,
        letter + p.H + nen + p.MM + tuki + p.DD + hi,
        era + p.H + nen + p.M + tuki + p.D + hi,
        letter + p.H + nen + p.M + tuki + p.D + hi,
        p.W + QStringLiteral("曜日"),
        text::fullWidth(era + p.H) + nen + text::fullWidth(p.M) + tuki + text::fullWidth(p.D) + hi,
        text::fullWidth(p.Y) + nen + text::fullWidth(p.MM) + tuki + text::fullWidth(p.DD) + hi,
        p.YY + p.MM + p.DD,
    };
}

QPoint placement(const QPoint& mainTopLeft, const QSize& mainOuter, const QSize& dateOuter, int screenTop,
                 int screenHeight)
{
    // 6900 is the left of the "@" button in the main window's client area.
    const int left = mainTopLeft.x() + 6900 - dateOuter.width();
    int top = mainTopLeft.y();
    // At or below a third of the screen height the window opens upwards.
    if (3 * (top - screenTop) >= screenHeight) {
        // With the top at 5000, the main window 3000 high and this one 6000, the new top is 2000
        // and both windows end at 8000.
        top = top - dateOuter.height() + mainOuter.height();
    }
    return QPoint(left, top);
}

} // namespace datetexts
