#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

// Every file the program reads or replaces goes through here: the data files,
// the recovery journal, the help file and exported texts.
namespace safefile {

enum class Read {
    Ok,
    // Nothing by that name: a first start, not a fault.
    Missing,
    // There, but not readable as a file: no permission, an I/O error, or not a
    // regular file at all (a FIFO, a device, a folder), which is refused at once
    // rather than waited on.
    Failed,
};

/** The bytes of the regular file at `path`, at most `maxBytes` of them when that is
 *  not negative; the reason in `error` when it fails. */
Read readAll(const QString& path, QByteArray* bytes, QString* error = nullptr, qint64 maxBytes = -1);

/** Whether the file at `path` could be read, without reading it (a FIFO is not waited on). */
Read probe(const QString& path);

/** A descriptor of the regular file at `path` for reading in pieces (blocking reads;
 *  the caller closes it), or -1 and the outcome readAll() would have given. */
int openForReading(const QString& path, Read* outcome, QString* error = nullptr);

// The permission bits a replaced file gets.
struct Mode
{
    // For a file that does not exist yet; an existing one keeps its own. -1: the umask's.
    int whenNew = 0600;
    // When not -1, the file gets these whatever it had.
    int always = -1;
};

/** The private mode of data files. */
inline constexpr Mode Private{0600, -1};
/** The mode of a file the user chose: what the umask gives a new one. */
inline constexpr Mode UserFile{-1, -1};

/** Replaces the file at `path` with `bytes` atomically: on any failure the old file
 *  stays whole, and false comes back with the reason. A symbolic link is written
 *  through only when it is the user's own; anything but a regular file in its place
 *  is left alone. The new bytes go to a private temporary file beside it, written
 *  whole, flushed and synced before the rename, and the folder is synced after it. */
bool write(const QString& path, const QByteArray& bytes, Mode mode = Private, QString* error = nullptr);

/** write() with the contents made by `produce` straight into the new file, so that a
 *  large file needs no copy of itself in memory; `produce` returns false (and the
 *  reason) to abandon the write. It may seek back within what it wrote. */
bool write(const QString& path, const std::function<bool(QIODevice&, QString*)>& produce, Mode mode = Private,
           QString* error = nullptr);

/** Called with the temporary file's path once it is whole and synced, just before it
 *  replaces the file; false abandons the write (the old file stays). */
using BeforeReplace = std::function<bool(const QString& tempPath)>;
/** write() with `beforeReplace` between the sync and the rename. The temporary file is
 *  private from the start and beside the file; the folder is synced after the rename. */
bool write(const QString& path, const std::function<bool(QIODevice&, QString*)>& produce, Mode mode, QString* error,
           const BeforeReplace& beforeReplace);

/** Whether the file at `path` may be read as ours: true when it is missing, or when it
 *  (and any link in its place) belongs to this user. The reason in `why` otherwise. */
bool ours(const QString& path, QString* why = nullptr);

/** Removes from `folder` the temporary files a replacement of one of `names` left when
 *  the process was killed before its rename: only regular files of this user named as
 *  write() names them (".", the name, ".", six letters or digits). Never a link, never
 *  another user's file, never anything named otherwise. The names removed. */
QStringList removeLeftovers(const QString& folder, const QStringList& names);

// Each step of a replacement, of the journal's save and of reading another hand's
// save names itself here, so that a test can end the process at any one of them, as
// a kill would, or change the file there, as another hand would.
using StepHook = void (*)(const char* step);
void setStepHook(StepHook hook);
void step(const char* name);

/** Writes all of `bytes`; false (and the reason) when the device takes less. */
bool writeAll(QIODevice& device, QByteArrayView bytes, QString* error = nullptr);

/** The permission bits of the file at `path`, following links; -1 when there is none. */
int modeOf(const QString& path);

} // namespace safefile
