#include "files/HistoryFile.h"

#include "files/HistoryDecoding.h"
#include "files/HistorySplitter.h"
#include "files/SafeFile.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

// The history file from disk, read in windows and ranges: never held whole.
namespace historyfile {

namespace {

// Reads up to `size` bytes at `offset` into `into`, whatever the system hands back
// per call: what it got (less at the end of the file), or -1.
qint64 readAt(int fd, qint64 offset, qint64 size, char* into)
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

// Reads `size` bytes at `offset`, all of them.
bool readAt(int fd, qint64 offset, qint64 size, QByteArray& buffer)
{
    buffer.resize(qsizetype(size));
    return readAt(fd, offset, size, buffer.data()) == size;
}

// The cores for `bytes` of history: one for every few megabytes, at most 8.
int coresFor(qint64 bytes)
{
    constexpr qint64 PerThread = 4 << 20;
    return int(std::min<qint64>({qint64(std::max(1u, std::thread::hardware_concurrency())), 8, bytes / PerThread + 1}));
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
    // The file is read twice, never held whole: once in windows to find the records,
    // then each record by itself to decode it, so that reading needs little memory
    // beyond the texts it makes. The first reading goes over ranges of the file on
    // several cores; a file that is not the size it was meanwhile is read again from
    // the start, window after window, to its end.
    Splitter splitter;
    QByteArray bytes;
    qint64 offset = 0;
    qsizetype kept = 0;
    bool ok = true;
    struct stat st = {};
    const qint64 size = ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
    const auto readRange = [fd](qint64 at, qint64 n, char* into) { return readAt(fd, at, n, into); };
    bool end = size >= 0
        && splitter.takeRanges(readRange, size, window, std::min<qsizetype>(window, 64 << 10), coresFor(size))
        && ::fstat(fd, &st) == 0 && qint64(st.st_size) == size;
    if (end) {
        offset = size;
    } else {
        splitter = Splitter();
    }
    for (; !end;) {
        if (bytes.size() < kept + window) {
            bytes.resize(kept + window);
        }
        const ssize_t n = ::read(fd, bytes.data() + kept, size_t(bytes.size() - kept));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ok = false;
            break;
        }
        end = n == 0;
        const qsizetype have = kept + qsizetype(n);
        // Up to the last line end whose kind (CR or CR LF) is known, or all at the end.
        qsizetype cut = have;
        if (!end) {
            // What was kept holds no such line end but maybe at its last byte.
            const qsizetype from = std::max<qsizetype>(0, kept - 1);
            const void* cr = have - 1 > from ? ::memrchr(bytes.constData() + from, '\r', size_t(have - 1 - from)) : nullptr;
            cut = cr ? static_cast<const char*>(cr) - bytes.constData() + 1 : 0;
            if (cut && bytes.at(cut) == '\n') {
                ++cut;
            }
        }
        if (cut > 0) {
            splitter.take(QByteArrayView(bytes.constData(), cut), offset);
            offset += cut;
            std::memmove(bytes.data(), bytes.constData() + cut, size_t(have - cut));
        }
        kept = have - cut;
    }
    bytes = QByteArray();
    CompactTexts texts;
    if (ok && limit >= 2) {
        ok = decodeAll(splitter.records(), splitter.encoding(), splitter.ascii(), offset, &texts,
                       [fd](const Splitter::Record& r, QByteArray& buffer, QByteArrayView* bytes) {
                           if (!readAt(fd, r.start, r.size, buffer)) {
                               return false;
                           }
                           *bytes = buffer;
                           return true;
                       });
    }
    ::close(fd);
    if (!ok) {
        // As when the file could not be read at all: nothing applied.
        return safefile::Read::Failed;
    }
    if (partial) {
        *partial = splitter.stoppedEarly();
    }
    insertRecords(std::move(texts), history);
    return safefile::Read::Ok;
}

} // namespace historyfile
