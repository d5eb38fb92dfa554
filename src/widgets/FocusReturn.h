#pragma once

#include <QPointer>

class QWidget;

// Held around a modal window's event loop: when it ends, the window that was
// active when the modal window opened gets the keyboard focus back, on the
// control that had it. Window managers give it to the modal window's parent
// instead, which for most of our modal windows is the main window.
class FocusReturn
{
public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};
