#pragma once

#include <QString>

class Ask;

// The about box: the program, its version, the folder its data files are in
// and where the latest version is.
namespace about {

/** The fifteen lines of the about box; `folder` is the current directory. */
QString text(const QString& version, const QString& folder);
QString title();
/** Shows the about box (information icon, OK) for the running program. */
void show(Ask& ask, const QString& version);

} // namespace about
