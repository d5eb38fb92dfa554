/*
 * Accepts the app and does nothing with it.
 */
#include "core/Attach.h"

#include "core/App.h"

void attachAlarm(App& app)
{
    Q_UNUSED(app);
}
