#include "widgets/TopMost.h"

#include <QWidget>
#include <QWindow>

int SetTopMost(QWidget* form, int mode)
{
    if (!form || (mode != 0 && mode != 1)) {
        return 0;
    }
    const bool on = mode == 1;
    // Changing the flag on the QWindow keeps the window as it is; setWindowFlag
    // on the widget would re-create and hide it.
    form->setProperty("nurevoTopMost", on);
    if (!form->windowHandle()) {
        form->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    }
    form->show();
    if (QWindow* w = form->windowHandle()) {
        w->setFlag(Qt::WindowStaysOnTopHint, on);
    }
    if (on) {
        form->raise();
    }
    return 1;
}
