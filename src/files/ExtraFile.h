#pragma once

#include "core/ExtraSettings.h"

#include <QString>

// "nurevo_EXTRA.ini" beside the three data files: the keyboard palette's
// options as "name=value" lines. A reader takes the lines it knows and keeps
// the default for anything missing or unreadable, so a file from an older or
// newer version still reads.
namespace extrafile {

inline const QString FileName = QStringLiteral("nurevo_EXTRA.ini");

QString format(const ExtraSettings& settings);
/** A hotkey no hotkey may be (see `ExtraSettings::canBeHotKey`) is not taken:
 *  the default stays, and `refusedHotKey` names the key the file held. */
ExtraSettings parse(const QString& text, QString* refusedHotKey = nullptr);

/** The settings in `path`; the defaults when it is missing or cannot be read. A link of
 *  another user or a file of another user is not read: the defaults, and `refusedFile`
 *  is set (see safefile::ours). */
ExtraSettings load(const QString& path, QString* refusedHotKey = nullptr, bool* refusedFile = nullptr);
/** Replaces the file atomically; false and the reason when it cannot. */
bool save(const QString& path, const ExtraSettings& settings, QString* error);

} // namespace extrafile
