#pragma once

#include "core/Exits.h"
#include "files/SettingsFile.h"

#include <QList>

class Session;

// The three data files in the current directory, read at start and written at exit.
namespace datafiles {

/** Palette, settings, history, in that order; each reader stops at its own first fault
 *  and the next one still runs. */
void loadAll(Session& session, const settingsfile::Effects& effects);
/** Palette, settings, history, in that order, each replaced atomically; the files that
 *  could not be written. */
QList<FileFailure> saveAll(const Session& session, const settingsfile::Windows& windows);

} // namespace datafiles
