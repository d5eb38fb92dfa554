#include "app/Attach.h"

#include "app/App.h"
#include "datestamp/DateTexts.h"
#include "datestamp/DateWindow.h"
#include "palette/MainWindow.h"
#include "platform/Twips.h"

#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {

// The outer size of a window in twips: its client area and the target's frame.
QSize outerTwips(const QWidget* w)
{
    return QSize(twips::fromPx(w->width()) + twips::FrameWidth, twips::fromPx(w->height()) + twips::FrameHeight);
}

// Owns f_DATA for the main window: creates it at its first use and again after
// its close box destroyed it.
class DateStamp : public QObject
{
public:
    explicit DateStamp(App& app)
        : QObject(app.F_main())
        , m_app(app)
    {
    }

    DateWindow* ensure()
    {
        if (!m_window || m_window->closed()) {
            m_window = new DateWindow(m_app.session(), m_app.F_main());
            m_app.registerWindow(m_window);
        }
        return m_window;
    }

    // "@": placed first, then shown or hidden.
    void toggle()
    {
        DateWindow* w = ensure();
        place(w);
        AppState& st = m_app.session().state;
        if (st.DataShown) {
            w->hideWindow();
            return;
        }
        st.DataShown = true;
        w->show();
        w->raise();
        w->activateWindow();
    }

    void hide() { ensure()->hideWindow(); }

private:
    void place(DateWindow* w)
    {
        const MainWindow* main = m_app.F_main();
        const QScreen* screen = main->screen();
        const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
        const QPoint mainPos(twips::fromPx(main->x()), twips::fromPx(main->y()));
        const QPoint at = datetexts::placement(mainPos, outerTwips(main), outerTwips(w), twips::fromPx(area.top()),
                                               twips::fromPx(area.height()));
        w->move(twips::toPx(at.x()), twips::toPx(at.y()));
    }

    App& m_app;
    QPointer<DateWindow> m_window;
};

} // namespace

void attachDatestamp(App& app)
{
    auto* stamp = new DateStamp(app);
    QObject::connect(app.F_main()->b_HIDUKE, &QPushButton::clicked, stamp, [stamp] { stamp->toggle(); });
    Hooks& h = app.session().hooks;
    h.hideDateWindow = [stamp] { stamp->hide(); };
    h.ensureDateWindow = [stamp] { stamp->ensure(); };
}
