/*
 * Takes the App and leaves it untouched; calling it changes nothing.
 */
#include "core/Attach.h"

#include "core/App.h"

void attachExits(App& app)
{
    Q_UNUSED(app);
}
