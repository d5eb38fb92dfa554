#pragma once

#include "core/Exits.h"
#include "files/SettingsFile.h"
#include "files/Stored.h"

#include <QList>
#include <QStringList>

// The three data files in the current directory, read at start and written at exit.
namespace datafiles {

/** The names of the three files, in the order they are read and written. */
QStringList names();
/** The data files that are there but cannot be read (no permission, not a regular file). */
QStringList unreadable();
/** Palette, settings, history, in that order; each reader stops at its own first fault
 *  and the next one still runs. The files that were there but could not be read; in
 *  `partial` each file whose reading stopped at a fault before its end. */
QStringList loadAll(const Target& target, const settingsfile::Effects& effects, const QStringList& skip = QStringList(),
                    QStringList* partial = nullptr);
/** Removes the temporary files a killed save of a data file or of the extra file left in
 *  the current folder (see safefile::removeLeftovers); the names removed. */
QStringList removeLeftovers();
/** The data files that are there but not ours to read: a link or a file of another user. */
QStringList refused();
/** Palette, settings, history, in that order, each replaced atomically; the files that
 *  could not be written. A file named in `keep` (its read failed) is never written
 *  over: it comes back as a failure marked `unread`. */
QList<FileFailure> saveAll(const Source& source, const settingsfile::Windows& windows,
                           const QStringList& keep = QStringList());

} // namespace datafiles
