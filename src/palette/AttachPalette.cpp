/*
 * Defines a palette hook that leaves the App it receives untouched.
 */
#include "core/Attach.h"

#include "core/App.h"

void attachPalette(App& app)
{
    Q_UNUSED(app);
}
