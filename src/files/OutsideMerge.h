#pragma once

#include "files/PaletteFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A data file another hand saved while this run went on (a sync engine bringing
// another machine's save), merged slot by slot (a button, a line of the settings
// file) against the version both sides started from.
namespace outsidemerge {

struct Result
{
    QStringList merged;
    // The slots where their version was taken.
    QList<int> taken;
    // The slots changed on both sides to different texts: ours was kept.
    QList<int> conflicts;
};

/** Three-way, slot by slot: changed only on their side, theirs; changed only on
 *  ours, or on both, ours (both: listed in `conflicts` unless both hold the same).
 *  A slot `local` says is this machine's own keeps ours whatever theirs holds.
 *  The three lists hold the same number of slots. */
Result threeWay(const QStringList& base, const QStringList& ours, const QStringList& theirs,
                const std::function<bool(int)>& local = {});

/** The buttons of a palette file, when its bytes hold a whole one: every separator in
 *  order and the closing line after them, no NUL (a file the engine has not finished
 *  writing, or a hole a network share left). */
std::optional<palettefile::Buttons> wholePalette(const QByteArray& bytes);
/** The lines of a settings file, when its bytes hold a whole one: every line, with
 *  the labels where a settings file has them, no NUL. */
std::optional<QStringList> wholeSettings(const QByteArray& bytes);

/** The entries of a history file, newest first, when its bytes hold a whole one: the
 *  header, then records each closed by its separator line, the last line one of them,
 *  no NUL, nothing the reader stops at. */
std::optional<QStringList> wholeHistory(const QByteArray& bytes);

/** Two histories (newest first) that went on from `base`: ours, with the entries their
 *  side added since the base put in, and the base's entries they removed taken out.
 *  Each side's entries keep the order that side recorded them in; an entry of theirs
 *  goes right below the entries ours added above the same older entry. An entry both
 *  sides added is there once. At most `limit` entries, the oldest go first. */
QStringList history(const QStringList& base, const QStringList& ours, const QStringList& theirs, int limit);

/** The buttons as slots (index 1..40 become 0..39), and back. */
QStringList slots(const palettefile::Buttons& buttons);
palettefile::Buttons buttons(const QStringList& slots);

/** A free name beside data file `name` in `folder` for the version another hand saved,
 *  kept when it clashed with ours: the file's stem, this host, the time. */
QString theirsName(const QString& folder, const QString& name);

/** How the notice names a slot: "セット1のボタン3", or a setting's label. */
QString buttonName(int slot);
QString settingName(const QStringList& lines, int slot);

} // namespace outsidemerge
