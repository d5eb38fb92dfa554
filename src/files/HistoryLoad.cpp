#include "files/HistoryFile.h"

#include "files/HistoryDecoding.h"
#include "files/HistorySplitter.h"
#include "files/SafeFile.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

// The history file from disk, read in windows: never held whole.
namespace historyfile {

namespace {

// Reads `size` bytes at `offset`, whatever the system hands back per call.
bool readAt(int fd, qint64 offset, qint64 size, QByteArray& buffer)
{
    buffer.resize(qsizetype(size));
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer.data() + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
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
    // beyond the texts it makes.
    Splitter splitter;
    QByteArray bytes;
    qint64 offset = 0;
    qsizetype kept = 0;
    bool ok = true;
    for (bool end = false; !end;) {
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
