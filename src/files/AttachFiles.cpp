#include "core/Attach.h"

#include "core/App.h"

void attachFiles(App& app)
{
    Q_UNUSED(app);
}
