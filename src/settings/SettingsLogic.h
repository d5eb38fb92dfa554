#pragma once

#include <QString>

class Ask;
class HistoryList;
class MainHeightService;
class Settings;
struct HistoryState;

// What the settings dialog does beyond showing the options: the history
// limit's check and its effect on the history and the main window.
namespace settingslogic {

constexpr int LimitMin = 5;
constexpr int LimitMax = 99;

/** Whether a typed character may reach the history limit's box: digits and
 *  backspace only. */
bool acceptsTypedChar(QChar c);

/** "設定の更新": checks the limit in `rireki_MAX` (5..99, else the message and
 *  false), then makes it the working limit, trims the history to it from its
 *  end and sets the main window's height. True when the dialog may hide. */
bool confirm(const Settings& settings, HistoryState& state, HistoryList& history, Ask& ask,
             MainHeightService& mainHeight);

QString limitMessage();

} // namespace settingslogic
