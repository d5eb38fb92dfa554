#pragma once

#include <QByteArray>
#include <QString>

// One version of a file: what the journal says a data file continues from, and
// what start-up compares the file on disk with. Its content decides; the time is
// kept for the reader of the journal (a clock or a copy can give two versions
// the same time, and one version two times).
struct FileIdentity
{
    // -1: there was no file.
    qint64 size = -1;
    qint64 mtimeNs = 0;
    QByteArray sha256;

    bool exists() const { return size >= 0; }
    bool sameContent(const FileIdentity& other) const { return size == other.size && sha256 == other.sha256; }
};

namespace fileidentity {

/** The identity of the file at `path` as it is now; a missing file gives size -1.
 *  False when it is there but cannot be read. */
bool of(const QString& path, FileIdentity* identity);

} // namespace fileidentity
