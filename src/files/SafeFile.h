#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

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
 *  is left alone. Checks the final flush itself, which QSaveFile::commit() of Qt 6.4
 *  reports as a success even when it failed. */
bool write(const QString& path, const QByteArray& bytes, Mode mode = Private, QString* error = nullptr);

/** write() with the contents made by `produce` straight into the new file, so that a
 *  large file needs no copy of itself in memory; `produce` returns false (and the
 *  reason) to abandon the write. It may seek back within what it wrote. */
bool write(const QString& path, const std::function<bool(QIODevice&, QString*)>& produce, Mode mode = Private,
           QString* error = nullptr);

/** Writes all of `bytes`; false (and the reason) when the device takes less. */
bool writeAll(QIODevice& device, QByteArrayView bytes, QString* error = nullptr);

/** The permission bits of the file at `path`, following links; -1 when there is none. */
int modeOf(const QString& path);

} // namespace safefile
