#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;
class Clipboard;
class Clock;
struct WindowState;

// f_DATA, the date stamp window: twelve buttons with the date texts of the day
// it was created. A click puts the text on the clipboard and hides the window;
// "キャンセル" (also Enter and Esc) hides it; the close box destroys it.
class DateWindow : public QDialog
{
    Q_OBJECT
public:
    // The designed client area, in twips.
    static constexpr int ClientWidth = 2460;
    static constexpr int ClientHeight = 5445;

    DateWindow(WindowState& state, Clock& clock, Clipboard& clipboard, QWidget* parent = nullptr);

    QPushButton* command(int i) const { return m_command.at(i); }
    QLabel* Label1 = nullptr;
    QPushButton* b_ESC = nullptr;

    /** Hides the window and clears DataShown, as every hide path does. */
    void hideWindow();
    /** Closed with the close box and about to be destroyed. */
    bool closed() const { return m_closed; }

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void dateClicked(int i);

    WindowState& m_state;
    Clipboard& m_clipboard;
    bool m_closed = false;
    std::array<QPushButton*, 12> m_command{};
};
