/*
 * Sets the session's LoadAll hook to read the data files, with callbacks through which the
 * settings reader moves windows and sets the main height. Windows and the height hook are looked
 * up when a callback runs, so a hook set later is still found.
 */
#include "core/Attach.h"

#include "core/App.h"
#include "files/DataFiles.h"
#include "files/WindowPlaces.h"
#include "palette/MainWindow.h"

void attachFiles(App& app)
{
    // `app` is captured by reference and must outlive the hook.
    app.session().hooks.LoadAll = [&app] {
        settingsfile::Effects effects;
        effects.moveMain = [&app](int left, int top) { windowplaces::moveTo(app.F_main(), left, top); };
        // The history window may not exist yet; it then opens at its designed place.
        effects.moveHistory = [&app](int left, int top) {
            windowplaces::moveTo(app.window(QStringLiteral("f_ITIRAN")), left, top);
        };
        effects.applyMainHeight = [&app] {
            if (app.session().hooks.applyMainHeight) {
                app.session().hooks.applyMainHeight();
            }
        };
        datafiles::loadAll(app.session(), effects);
    };
}
