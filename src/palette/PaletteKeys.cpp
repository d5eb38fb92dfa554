/*
 * Maps a key press to a palette choice without touching any window; a key that means nothing here
 * gives the default Choice, whose kind is None.
 */
#include "palette/PaletteKeys.h"

namespace palettekeys {

Choice choiceFor(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return {};
    }
    const bool shift = modifiers & Qt::ShiftModifier;
    if (!shift) {
        if (key >= Qt::Key_F1 && key <= Qt::Key_F4) {
            // F3 lies 2 after F1, so it gives set 3.
            return {Choice::Set, key - Qt::Key_F1 + 1};
        }
        if (key == Qt::Key_Down) {
            return {Choice::History, 0};
        }
        if (key == Qt::Key_Escape) {
            return {Choice::Hide, 0};
        }
    }
    // Shift is allowed here because some layouts need it to type "@". The character "7" gives
    // button 7, and "0" gives button 10.
    if (text.size() == 1) {
        const QChar c = text.at(0);
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) {
            return {Choice::Snippet, c.unicode() - '0'};
        }
        if (c == QLatin1Char('0')) {
            return {Choice::Snippet, 10};
        }
        if (c == QLatin1Char('@')) {
            return {Choice::Dates, 0};
        }
    }
    return {};
}

QString hint()
{
    return QStringLiteral("1～9,0：ボタン　F1～F4：組　↓：履歴一覧　@：日付　Esc：隠す　メニューキー：メニュー");
}

} // namespace palettekeys
