#pragma once

#include <QString>
#include <Qt>

// The keys of the main window when it is reached from the keyboard.
namespace palettekeys {

struct Choice
{
    enum Kind { None, Snippet, Set, History, Dates, Hide };
    Kind kind = None;
    int index = 0; // snippet button 1..10, or set 1..4

    bool operator==(const Choice& o) const { return kind == o.kind && index == o.index; }
};

/** 1..9 and 0: snippet buttons 1..10; F1..F4: sets 1..4; Down: the history
 *  window; "@": the date stamps; Esc: hide. Digits and "@" by the character
 *  typed, so that every layout (and the keypad) gives them; Ctrl, Alt and
 *  Meta make another key. */
Choice choiceFor(int key, Qt::KeyboardModifiers modifiers, const QString& text);

/** The keys in a line, for the hover strip when the hotkey brings the window up. */
QString hint();

} // namespace palettekeys
