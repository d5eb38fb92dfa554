#include "settings/SettingsLogic.h"

#include "core/AppState.h"
#include "core/Ask.h"
#include "core/HistoryList.h"
#include "core/Number.h"
#include "core/Services.h"
#include "core/Settings.h"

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

bool confirm(const Settings& settings, HistoryState& state, HistoryList& history, Ask& ask,
             MainHeightService& mainHeight)
{
    // The range is judged on the value as written (4.6 is below 5); only the
    // limit itself is a whole number.
    const double v = number::value(settings.rireki_MAX);
    if (!(v >= LimitMin && v <= LimitMax)) {
        ask.messageBox(limitMessage(), 48);
        return false;
    }
    const int limit = int(number::roundHalfEven(v));
    state.RirekiMax = limit;
    // The newest `limit` entries stay.
    history.truncate(limit);
    mainHeight.applyMainHeight();
    return true;
}

} // namespace settingslogic
