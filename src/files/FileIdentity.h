#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <future>

// One version of a file: what the journal says a data file continues from, and
// what start-up compares the file on disk with. Its content decides; the time is
// kept for the reader of the journal (a clock or a copy can give two versions
// the same time, and one version two times).
struct FileIdentity
{
    // -1: there was no file. -2: a version no file can match (what was read is
    // not known for certain).
    qint64 size = -1;
    qint64 mtimeNs = 0;
    QByteArray sha256;

    bool exists() const { return size >= 0; }
    bool sameContent(const FileIdentity& other) const { return size == other.size && sha256 == other.sha256; }
};

// An identity that may still be computed on another thread.
using LaterIdentity = std::shared_future<FileIdentity>;

// Which file stands under a name, and since when: another save (a rename over it, or
// a write into it) gives another stamp.
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 mtimeNs = 0;
    bool operator==(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size && mtimeNs == other.mtimeNs;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

namespace fileidentity {

/** The identity of the file at `path` as it is now; a missing file gives size -1.
 *  False when it is there but cannot be read. */
bool of(const QString& path, FileIdentity* identity);

/** The identity of the file open as `fd`, read from its start; the descriptor is closed. */
bool ofOpen(int fd, FileIdentity* identity);

/** The identity of the file at `path`, computed on a thread of its own; the file is
 *  opened now, so that the identity is of the version standing there now. `failed`
 *  (the file is there but cannot be read) is known at once; an identity of size -2
 *  follows a read that fails later. `stamp` gets the stamp of the file opened. The
 *  last holder of the result waits for the thread. */
LaterIdentity later(const QString& path, bool* failed, FileStamp* stamp = nullptr);

/** The stamp of the file at `path` now; the default one when there is none. */
FileStamp stampOf(const QString& path);

/** A version no file matches: what was read is not known for certain. */
FileIdentity unknown();

/** An identity already known, as one computed later. */
LaterIdentity known(const FileIdentity& identity);

QByteArray sha256(QByteArrayView bytes);

} // namespace fileidentity
