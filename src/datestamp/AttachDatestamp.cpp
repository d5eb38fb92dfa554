/*
 * Leaves `app` as it is: the date stamp part installs no hook here.
 */
#include "core/Attach.h"

#include "core/App.h"

void attachDatestamp(App& app)
{
    Q_UNUSED(app);
}
