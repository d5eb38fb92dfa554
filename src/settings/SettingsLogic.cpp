#include "settings/SettingsLogic.h"

#include "core/Session.h"

#include <cmath>

namespace settingslogic {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

double numericValue(const QString& text)
{
    // Blanks count for nothing anywhere inside the number, as the target's
    // conversion does: " 1 2" is 12.
    QString compact;
    for (QChar c : text) {
        if (!isBlank(c)) {
            compact.append(c);
        }
    }
    qsizetype i = 0;
    const qsizetype n = compact.size();
    QString number;
    if (i < n && (compact.at(i) == QLatin1Char('+') || compact.at(i) == QLatin1Char('-'))) {
        number.append(compact.at(i++));
    }
    qsizetype digits = 0;
    while (i < n && isDigit(compact.at(i))) {
        number.append(compact.at(i++));
        ++digits;
    }
    if (i < n && compact.at(i) == QLatin1Char('.')) {
        number.append(compact.at(i++));
        while (i < n && isDigit(compact.at(i))) {
            number.append(compact.at(i++));
            ++digits;
        }
    }
    if (digits == 0) {
        return 0.0;
    }
    if (i < n && (compact.at(i) == QLatin1Char('e') || compact.at(i) == QLatin1Char('E')
                  || compact.at(i) == QLatin1Char('d') || compact.at(i) == QLatin1Char('D'))) {
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < n && (compact.at(j) == QLatin1Char('+') || compact.at(j) == QLatin1Char('-'))) {
            exponent.append(compact.at(j++));
        }
        const qsizetype start = j;
        while (j < n && isDigit(compact.at(j))) {
            exponent.append(compact.at(j++));
        }
        if (j > start) {
            number.append(exponent);
        }
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0.0;
}

double roundHalfEven(double value)
{
    return std::nearbyint(value);
}

bool acceptsTypedChar(QChar c)
{
    return isDigit(c) || c == QChar(8);
}

QString limitMessage()
{
    return QStringLiteral("クリップボードの履歴保存回数は、最小５回～最大９９回までに設定してください。");
}

bool confirm(Session& session)
{
    const double v = roundHalfEven(numericValue(session.settings.rireki_MAX));
    if (!(v >= LimitMin && v <= LimitMax)) {
        session.messageBox(limitMessage(), 48);
        return false;
    }
    const int limit = int(v);
    session.state.RirekiMax = limit;
    // The newest `limit` entries stay.
    session.history.truncate(limit);
    if (session.hooks.applyMainHeight) {
        session.hooks.applyMainHeight();
    }
    return true;
}

} // namespace settingslogic
