#pragma once

#include <QString>

// A data folder that several machines use at once, through a sync engine or a
// network share. Each machine keeps its own history there; the palette and the
// settings are shared and merged (OutsideChanges).
namespace sharedfolder {

/** Whether a copy on another machine works in `folder`: its lock or its journal is there. */
bool othersAtWork(const QString& folder);
/** This machine's own history file in a shared folder. */
QString ownHistoryName();
/** The history file to use in `folder`: the usual one, unless the user said the folder
 *  is shared, another machine works in it, or this machine has its own there already
 *  (so that it keeps to it when the other machine is not running). A machine's first
 *  own history starts as a copy of the usual one, which stays as it is. With
 *  `sharedHistory` every machine uses the usual one (its entries merged, see
 *  outsidemerge::history); a machine's own history of before stays where it is. */
QString historyName(const QString& folder, bool sharedByUser, bool sharedHistory = false);

} // namespace sharedfolder
