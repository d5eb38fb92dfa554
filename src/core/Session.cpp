/*
 * Ties the state and models of a run to the platform services it was given, and passes a few
 * common calls on to the member that does the work.
 */
#include "core/Session.h"

#include "core/Text.h"
#include "platform/Clipboard.h"
#include "platform/MessageBoxes.h"
#include "platform/Tray.h"

// `ask` and `trayTip` are built from parts of `state` and `settings`, so those two must stay
// declared before them: members are built in declaration order.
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

void Session::ShiftNowAgo(const QString& clipboardText)
{
    nowAgo.ShiftNowAgo(clipboardText);
}

void Session::UpdateTrayTip(const QString& text)
{
    trayTip.UpdateTrayTip(text);
}

int Session::messageBox(const QString& text, int style, const QString& title)
{
    return ask.messageBox(text, style, title);
}

QString Session::clipboardText(const QString& fallback)
{
    return clipboard.textOr(fallback);
}
