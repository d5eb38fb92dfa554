#pragma once

#include <QString>

// This machine, as it names the files of its own in a data folder that several
// machines share through a sync engine or a network share.
namespace machine {

/** The host name, reduced to letters, digits, '-' and '_' (so that it is safe in a
 *  file name on every engine and file system); "host" when the system gives none. */
QString name();

/** `stem` + "_" + name() + `ext`: a file of this machine beside the shared ones. */
QString ownFileName(const QString& stem, const QString& ext);

} // namespace machine
