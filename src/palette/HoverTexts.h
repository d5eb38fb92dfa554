#pragma once

#include <QDate>
#include <QString>

class NowAgo;
class Settings;
struct PaletteState;

// The descriptions the hover strip shows for each control of the main window.
namespace hover {

/** The most of the Now or Ago text a description takes: more than the strip
 *  shows of it (see MainWindow::StripMaxChars), so that the strip shows the
 *  same, and no decoding of a huge text for a hover. */
constexpr int NowAgoChars = 2000;

enum class Target {
    Background,
    Strip,
    Help,
    End,
    Settei,
    Itiran,
    Hiduke,
    Time,
    Now,
    Ago,
    Command, // with the button number 1..10
    Set,     // with the set number 1..4
};

/** The text for `target` (and its button or set number) as the palette, the
 *  options, the Now and Ago texts and `today` give it at this moment. */
QString text(Target target, int index, const PaletteState& palette, const Settings& settings, const NowAgo& nowAgo,
             const QDate& today);

QString itiran(const QString& historyLimitText);
QString hiduke(const QDate& today);
QString time(const QDate& today);
QString now(const QString& nowText);
QString ago(const QString& agoText);
QString command(int button, const QString& snippet);
QString set(int set);

} // namespace hover
