#pragma once

#include "core/Services.h"
#include "datestamp/DateWindow.h"

#include <QObject>
#include <QPointer>

class Clipboard;
class Clock;
class MainWindow;
struct WindowState;

// Owns f_DATA for the main window: creates it at its first use and again after
// its close box destroyed it.
class DateStamp : public QObject, public DateWindowService
{
public:
    DateStamp(WindowState& state, Clock& clock, Clipboard& clipboard, MainWindow& main);

    /** f_DATA, created hidden if it does not exist yet. */
    DateWindow* ensure();
    /** "@": placed first, then shown or hidden. */
    void toggle();

    void ensureDateWindow() override { ensure(); }
    void hideDateWindow() override;

    /** f_DATA as it is now: null before its first use or after its close box. */
    DateWindow* window() const { return m_window; }

private:
    void place(DateWindow* w);

    WindowState& m_state;
    Clock& m_clock;
    Clipboard& m_clipboard;
    MainWindow& m_main;
    QPointer<DateWindow> m_window;
};
