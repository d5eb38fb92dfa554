/*
 * Supplies the operations Exits uses on the running program and routes the ways out to it: b_end,
 * the main window's close box and two session hooks. A press on b_end passes through an event
 * filter first, so Exits judges the press before the button can turn it into a click. The process
 * ends through _exit, which runs no destructors or exit handlers, so whatever must last has to be
 * written before that step.
 */
#include "app/Attach.h"

#include "app/App.h"
#include "core/Exits.h"
#include "files/DataFiles.h"
#include "files/WindowPlaces.h"
#include "palette/MainWindow.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

namespace {

// The MouseDown of b_end. A press that opens a question or the menu is used up,
// so the button never sees it and no click (which would hide) follows.
class EndButtonPress : public QObject
{
public:
    EndButtonPress(Exits& exits, QObject* parent)
        : QObject(parent)
        , m_exits(exits)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt reports the second press of a fast pair as a double click instead of a press. Both
        // types are taken, or that second press would slip past to the button.
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) {
            return QObject::eventFilter(watched, event);
        }
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A button other than left or right goes on as 0.
        int button = 0;
        if (mouse->button() == Qt::LeftButton) {
            button = Exits::LeftButton;
        } else if (mouse->button() == Qt::RightButton) {
            button = Exits::RightButton;
        }
        const Qt::KeyboardModifiers mods = mouse->modifiers();
        const int shift = (mods & Qt::ShiftModifier ? Exits::ShiftMask : 0) |
                          (mods & Qt::ControlModifier ? Exits::CtrlMask : 0) |
                          (mods & Qt::AltModifier ? Exits::AltMask : 0);
        // Exits decides: true ends the event here, false lets the button go down and click as
        // usual.
        return m_exits.endButtonPressed(button, shift, mouse->globalPosition().toPoint());
    }

private:
    Exits& m_exits;
};

} // namespace

void attachExits(App& app)
{
    ExitActions actions;
    actions.stopEverything = [&app] {
        app.watch().stop();
        app.F_main()->Timer1->stop();
        // Every other window's timers too: nothing may run while the program ends.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // findChildren descends through all levels, so timers of nested widgets and helper
            // objects are stopped too.
            for (QTimer* t : w->findChildren<QTimer*>()) {
                t->stop();
            }
        }
    };
    actions.hideMain = [&app] { app.F_main()->hide(); };
    actions.hideAllWindows = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            w->hide();
        }
    };
    actions.writeFiles = [&app] {
        return datafiles::saveAll(app.session(),
                                  windowplaces::windowsOf(app.F_main(), app.window(QStringLiteral("f_ITIRAN"))));
    };
    actions.popupTrayMenu = [&app](const QPoint& pos) { app.popupTrayMenu(pos); };
    // Not quit(): that would return through every nested event loop first.
    actions.endProcess = [](int code) { ::_exit(code); };

    auto* exits = new Exits(app.session(), std::move(actions), &app);
    exits->setObjectName(QStringLiteral("Exits"));
    MainWindow* main = app.F_main();
    QObject::connect(main->b_end, &QPushButton::clicked, exits, &Exits::endButtonClicked);
    // The filter is a child of exits, so it goes when the object it refers to goes.
    main->b_end->installEventFilter(new EndButtonPress(*exits, exits));
    QObject::connect(main, &MainWindow::closeBoxPressed, exits, &Exits::closeBoxPressed);

    Hooks& hooks = app.session().hooks;
    hooks.SaveAllAndEnd = [exits] { exits->SaveAllAndEnd(Exits::Origin::User); };
    hooks.exitWithoutSaving = [exits] { exits->exitWithoutSaving(); };
}
