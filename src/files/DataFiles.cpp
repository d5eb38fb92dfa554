#include "files/DataFiles.h"

#include "core/Session.h"
#include "files/HistoryFile.h"
#include "files/PaletteFile.h"

namespace datafiles {

void loadAll(Session& session, const settingsfile::Effects& effects)
{
    palettefile::load(palettefile::FileName, session.state.ButtonText.edit());
    session.state.ButtonText.markChanged();
    settingsfile::load(settingsfile::FileName, session, effects);
    historyfile::load(historyfile::FileName, session.history,
                      historyfile::readLimit(session.state, session.settings));
}

QList<FileFailure> saveAll(const Session& session, const settingsfile::Windows& windows)
{
    QList<FileFailure> failures;
    QString error;
    if (!palettefile::save(palettefile::FileName, session.state.ButtonText.all(), &error)) {
        failures.append({palettefile::FileName, error});
    }
    if (!settingsfile::save(settingsfile::FileName, session, windows, &error)) {
        failures.append({settingsfile::FileName, error});
    }
    if (!historyfile::save(historyfile::FileName, session.history.items(), &error)) {
        failures.append({historyfile::FileName, error});
    }
    return failures;
}

} // namespace datafiles
