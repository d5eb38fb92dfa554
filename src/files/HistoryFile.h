#pragma once

#include "core/CompactText.h"
#include "files/SafeFile.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

class HistoryList;
class QIODevice;
struct HistoryState;
struct Settings;

// "nurevo_KAKO.txt": the history, oldest first, each text followed by a separator line.
namespace historyfile {

inline const QString FileName = QStringLiteral("nurevo_KAKO.txt");
inline const QString Header = QStringLiteral("Nurevo　過去のクリップ内容　byTobimaru");
inline const QString Separator = QStringLiteral("*+#$%!+-=ago_Divide");
/** The history file of this run: FileName, or in a folder several machines share,
 *  this machine's own (see sharedfolder::historyName); chosen once at start. */
const QString& name();
void useName(const QString& name);

// The limit start-up supplies when the settings file gave none.
constexpr int DefaultLimit = 50;

/** The limit the reader tests: the one the settings file gave, else the default. */
int readLimit(const HistoryState& state, const Settings& settings);

/** Inserts each stored record at position 0; nothing when `limit` is below 2. Stops at the
 *  first fault and keeps what it inserted. */
void read(QByteArrayView bytes, HistoryList& history, int limit);
void read(QIODevice& device, HistoryList& history, int limit);
/** The file's bytes, written record by record (no copy of the whole history); from
 *  the device's position, which it may seek back to once for a UTF-8 second try. */
bool write(QIODevice& device, const CompactTexts& items, QString* error = nullptr);

/** Reads the file at `path`, in windows of `window` bytes (or the longest line, when
 *  longer); Missing and Failed leave everything as it was. `partial` says whether the
 *  reading stopped at a fault before the end of the file. */
safefile::Read load(const QString& path, HistoryList& history, int limit, qsizetype window = 4 << 20,
                    bool* partial = nullptr);
bool save(const QString& path, const CompactTexts& items, QString* error = nullptr);

} // namespace historyfile
