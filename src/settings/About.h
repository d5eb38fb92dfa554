#pragma once

#include <QString>

class Session;

// The about box: the program, its version, the folder its data files are in
// and where the latest version is.
namespace about {

/** The fifteen lines of the about box; `folder` is the current directory. */
QString text(const QString& version, const QString& folder);
QString title();
/** Shows the about box (information icon, OK) for the running program. */
void show(Session& session);

} // namespace about
