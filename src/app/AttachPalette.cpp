#include "app/Attach.h"

#include "app/App.h"
#include "palette/MainWindow.h"
#include "palette/PaletteControls.h"

void attachPalette(App& app)
{
    // Owned by the main window, so it goes with it.
    new PaletteControls(app.session(), *app.F_main());
}
