#include "files/HistoryFile.h"

#include "files/HistoryDecoding.h"
#include "files/HistorySplitter.h"
#include "files/SafeFile.h"

#include <QByteArray>

#include <atomic>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

// The history file from disk: read once into one buffer, on several cores, and
// decoded from there; the buffer goes when the texts are made.
namespace historyfile {

namespace {

// Reads up to `size` bytes at `offset`, whatever the system hands back per call;
// fewer only at the end of the file, -1 on a fault.
qint64 readAt(int fd, char* into, qint64 offset, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, into + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

// The whole file, in pieces of `piece` bytes on several cores. A file that
// another program shortens or lengthens meanwhile is read as far as it goes.
bool readWhole(int fd, qsizetype piece, QByteArray& bytes)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    qint64 size = st.st_size;
    bytes = QByteArray(qsizetype(size), Qt::Uninitialized);
    const qsizetype pieces = (size + piece - 1) / piece;
    std::atomic<bool> failed{false};
    std::atomic<qint64> shortAt{size};
    eachOnThreads(pieces, threadsFor(size, pieces), [&](qsizetype k) {
        const qint64 from = qint64(k) * piece;
        const qint64 want = std::min<qint64>(piece, size - from);
        const qint64 got = readAt(fd, bytes.data() + from, from, want);
        if (got < 0) {
            failed = true;
        } else if (got < want) {
            for (qint64 now = shortAt; from + got < now && !shortAt.compare_exchange_weak(now, from + got);) {
            }
        }
    });
    if (failed) {
        return false;
    }
    if (shortAt < size) {
        // Shortened meanwhile: what came after its new end may be another version's.
        size = shortAt;
        bytes.truncate(qsizetype(size));
        return true;
    }
    // Lengthened meanwhile: the rest, as far as it goes.
    for (;;) {
        bytes.resize(qsizetype(size) + piece);
        const qint64 got = readAt(fd, bytes.data() + size, size, piece);
        if (got < 0) {
            return false;
        }
        size += got;
        if (got < piece) {
            bytes.truncate(qsizetype(size));
            return true;
        }
    }
}

} // namespace

safefile::Read load(const QString& path, HistoryList& history, int limit, qsizetype window, bool* partial)
{
    if (partial) {
        *partial = false;
    }
    safefile::Read outcome = safefile::Read::Failed;
    const int fd = safefile::openForReading(path, &outcome);
    if (fd < 0) {
        return outcome;
    }
    window = std::max<qsizetype>(1, window);
    QByteArray bytes;
    const bool ok = readWhole(fd, window, bytes);
    ::close(fd);
    if (!ok) {
        // As when the file could not be read at all: nothing applied.
        return safefile::Read::Failed;
    }
    const Split found = split(bytes, window);
    CompactTexts texts;
    if (limit >= 2) {
        texts = decodeAll(bytes, found);
    }
    bytes = QByteArray();
    if (partial) {
        *partial = found.stoppedEarly;
    }
    insertRecords(std::move(texts), history);
    return safefile::Read::Ok;
}

} // namespace historyfile
