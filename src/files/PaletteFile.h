#pragma once

#include "files/SafeFile.h"

#include "core/AppState.h"

#include <QString>

#include <array>

class QIODevice;

// "nurevo_BUTTON.txt": the 40 snippets, each followed by a separator line that
// names its set and button.
namespace palettefile {

using Buttons = std::array<QString, AppState::ButtonCount + 1>;

inline const QString FileName = QStringLiteral("nurevo_BUTTON.txt");
inline const QString Header = QStringLiteral("////////  Nurevo by Tobimaru  ///////");
inline const QString Marker = QStringLiteral("*+#$%!+-=Button");
inline const QString Footer = QStringLiteral("////////        End of FILE     //////////");

/** The separator after the entry of `set` and `button`: the marker, "ss_bb". */
QString separator(int set, int button);
/** The whole file as text, lines ended by CR LF. */
QString format(const Buttons& buttons);

/** Stores each entry the file names; stops at the first fault and keeps what it stored.
 *  False when it stopped at a fault before the end. */
bool read(QIODevice& device, Buttons& buttons);
bool write(QIODevice& device, const Buttons& buttons, QString* error = nullptr);

/** Reads the file at `path`; Missing and Failed leave everything as it was. `partial`
 *  says whether the reading stopped at a fault before the end. */
safefile::Read load(const QString& path, Buttons& buttons, bool* partial = nullptr);
bool save(const QString& path, const Buttons& buttons, QString* error = nullptr);

} // namespace palettefile
