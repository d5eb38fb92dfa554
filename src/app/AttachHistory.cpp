#include "app/Attach.h"

#include "app/App.h"
#include "history/HistoryOps.h"
#include "history/HistoryWindow.h"
#include "palette/MainWindow.h"
#include "palette/NowAgoControls.h"

#include <QPushButton>

void attachHistory(App& app)
{
    Session& s = app.session();
    MainWindow* main = app.F_main();

    auto* ops = new HistoryOps(s, &app);
    // Created hidden now: the files fill the list and place the window before it is first shown.
    auto* window = new HistoryWindow(s, *ops, main);
    app.registerWindow(window);

    s.hooks.ToggleHistory = [ops] { ops->ToggleHistory(); };
    s.hooks.hideHistory = [ops] { ops->CloseHistory(); };
    QObject::connect(main->b_itiran, &QPushButton::clicked, ops, &HistoryOps::ToggleHistory);

    auto* nowAgo = new NowAgoControls(s, *ops, main, &app);
    nowAgo->attach(main->b_Now, main->b_Aao);
}
