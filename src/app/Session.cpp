/*
 * Builds a run's models and keeps the platform's services; ask and trayTip need state and settings
 * declared first.
 */
#include "app/Session.h"

Session::Session(const Platform& platform)
    : ask(platform.boxes, state.answer)
    , trayTip(settings, state.windows(), platform.tray)
    , clipboard(platform.clipboard)
    , clock(platform.clock)
    , boxes(platform.boxes)
    , tray(platform.tray)
    , guard(platform.guard)
    , sound(platform.sound)
    , dialogs(platform.dialogs)
{
}
