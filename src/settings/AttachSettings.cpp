/*
 * Leaves the App as it is: calling attachSettings changes nothing.
 */
#include "core/Attach.h"

#include "core/App.h"

void attachSettings(App& app)
{
    Q_UNUSED(app);
}
