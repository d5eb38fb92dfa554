/*
 * Creates the date window on demand, positions it relative to the main window and flips it between
 * shown and hidden, with DataShown in the shared state deciding which way.
 */
#include "app/DateStamp.h"

#include "app/WindowPlaces.h"
#include "core/AppState.h"
#include "datestamp/DateTexts.h"
#include "datestamp/DateWindow.h"
#include "palette/MainWindow.h"
#include "widgets/Twips.h"

#include <QScreen>

DateStamp::DateStamp(WindowState& state, Clock& clock, Clipboard& clipboard, MainWindow& main)
    : QObject(&main)
    , m_state(state)
    , m_clock(clock)
    , m_clipboard(clipboard)
    , m_main(main)
{
}

DateWindow* DateStamp::ensure()
{
    // The QPointer turns null once the window is destroyed; one that reports closed but still
    // exists is replaced as well.
    if (!m_window || m_window->closed()) {
        m_window = new DateWindow(m_state, m_clock, m_clipboard, &m_main);
    }
    return m_window;
}

void DateStamp::toggle()
{
    DateWindow* w = ensure();
    place(w);
    if (m_state.DataShown) {
        w->hideWindow();
        return;
    }
    m_state.DataShown = true;
    w->show();
    w->raise();
    w->activateWindow();
}

void DateStamp::hideDateWindow()
{
    ensure()->hideWindow();
}

void DateStamp::place(DateWindow* w)
{
    const QScreen* screen = m_main.screen();
    // With no screen, a 1024 x 768 area at the origin gives the placement its bounds.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QPoint mainPos(twips::fromPx(m_main.x()), twips::fromPx(m_main.y()));
    const QPoint at = datetexts::placement(mainPos, windowplaces::outerSize(&m_main), windowplaces::outerSize(w),
                                           twips::fromPx(area.top()), twips::fromPx(area.height()));
    w->move(twips::toPx(at.x()), twips::toPx(at.y()));
}
