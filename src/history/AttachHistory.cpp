/*
 * Takes the application and leaves it as it is.
 */
#include "core/Attach.h"

#include "core/App.h"

void attachHistory(App& app)
{
    Q_UNUSED(app);
}
