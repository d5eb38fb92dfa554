#include "settings/SettingsLogic.h"

#include "core/Number.h"
#include "core/Services.h"
#include "core/Session.h"

#include <cmath>

namespace settingslogic {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

bool acceptsTypedChar(QChar c)
{
    return isDigit(c) || c == QChar(8);
}

QString limitMessage()
{
    return QStringLiteral("クリップボードの履歴保存回数は、最小５回～最大９９回までに設定してください。");
}

bool confirm(Session& session, MainHeightService& mainHeight)
{
    // The range is judged on the value as written (4.6 is below 5); only the
    // limit itself is a whole number.
    const double v = number::value(session.settings.rireki_MAX);
    if (!(v >= LimitMin && v <= LimitMax)) {
        session.messageBox(limitMessage(), 48);
        return false;
    }
    const int limit = int(number::roundHalfEven(v));
    session.state.RirekiMax = limit;
    // The newest `limit` entries stay.
    session.history.truncate(limit);
    mainHeight.applyMainHeight();
    return true;
}

} // namespace settingslogic
