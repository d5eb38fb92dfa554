#pragma once

#include "palette/PaletteKeys.h"

#include <QObject>

class MainWindow;

// The main window's keys: each presses the button a mouse user would click,
// so a key does exactly what that click does. A snippet chosen by its key
// then hides the window, as the hide button does: the keyboard user came
// for one text.
class PaletteKeyboard : public QObject
{
    Q_OBJECT
public:
    explicit PaletteKeyboard(MainWindow& window, QObject* parent = nullptr);

    /** Off, the keys reach the window's controls as any other window's do. */
    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }

    /** Runs a choice as its key does. */
    void choose(const palettekeys::Choice& choice);

Q_SIGNALS:
    /** A snippet button was chosen by its key; the window hides right after. */
    void snippetChosen(int button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindow& m_window;
    bool m_active = true;
};
