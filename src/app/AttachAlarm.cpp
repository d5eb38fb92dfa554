/*
 * Builds the alarm's settings window, its notification and its clock, and ties them to the main
 * window. CheckAlarm is reached two ways, by the Timer1 timeout and by the session's hook, and the
 * clock is given callbacks for the b_Time caption and for refreshing the dialog.
 */
#include "app/Attach.h"

#include "alarm/AlarmClock.h"
#include "alarm/AlarmDialog.h"
#include "alarm/AlarmNotification.h"
#include "app/App.h"
#include "palette/MainWindow.h"

#include <QPushButton>
#include <QTimer>

void attachAlarm(App& app)
{
    Session& session = app.session();
    MainWindow* main = app.F_main();

    // Both windows live as long as the main window and are only hidden.
    auto* dialog = new AlarmDialog(session, main);
    auto* notification = new AlarmNotification(session.state.answer, main);
    auto* clock = new AlarmClock(session, *notification, main);
    app.registerWindow(dialog);
    app.registerWindow(notification);

    QPushButton* b_Time = main->b_Time;
    clock->setClockCaption = [b_Time](const QString& caption) { b_Time->setText(caption); };
    clock->rowsChanged = [dialog] { dialog->showModel(); };
    session.hooks.CheckAlarm = [clock] { clock->CheckAlarm(); };

    QObject::connect(b_Time, &QPushButton::clicked, dialog, &AlarmDialog::OpenAlarmSettings);
    QObject::connect(main->Timer1, &QTimer::timeout, clock, &AlarmClock::CheckAlarm);
    // Started last, so that a timeout finds the callbacks and the connection in place.
    main->Timer1->start();
}
