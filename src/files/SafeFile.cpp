#include "files/SafeFile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safefile {

namespace {

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

void setError(QString* error, const QString& text)
{
    if (error) {
        *error = text;
    }
}

// What stands at `path` now, and whether writing there may go ahead.
bool checkTarget(const QByteArray& path, bool* exists, QString* error)
{
    struct stat link = {};
    if (::lstat(path.constData(), &link) != 0) {
        *exists = false;
        if (errno == ENOENT) {
            return true;
        }
        setError(error, systemError(errno));
        return false;
    }
    *exists = true;
    if (S_ISLNK(link.st_mode)) {
        // A link another user planted (a shared folder) would send our data
        // wherever they point it.
        if (link.st_uid != ::geteuid() && link.st_uid != 0) {
            setError(error, QStringLiteral("a symbolic link owned by another user"));
            return false;
        }
        struct stat target = {};
        if (::stat(path.constData(), &target) != 0) {
            *exists = false;
            return errno == ENOENT;
        }
        link = target;
    }
    if (!S_ISREG(link.st_mode)) {
        setError(error, QStringLiteral("not a regular file"));
        return false;
    }
    return true;
}

using Producer = std::function<bool(QIODevice&, QString*)>;

bool replace(const QString& path, const Producer& produce, Mode mode, QString* error);

} // namespace

bool writeAll(QIODevice& device, QByteArrayView bytes, QString* error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = device.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            setError(error, device.errorString());
            return false;
        }
        done += qsizetype(n);
    }
    return true;
}

namespace {

// A descriptor of the regular file at `path`, or -1 and the outcome.
int openRegular(const QString& path, Read* outcome, QString* error)
{
    // Non-blocking, so that a FIFO in the file's place does not wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        setError(error, systemError(err));
        *outcome = err == ENOENT ? Read::Missing : Read::Failed;
        return -1;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, QStringLiteral("not a regular file"));
        *outcome = Read::Failed;
        return -1;
    }
    *outcome = Read::Ok;
    return fd;
}

} // namespace

Read probe(const QString& path)
{
    Read outcome = Read::Failed;
    const int fd = openRegular(path, &outcome, nullptr);
    if (fd >= 0) {
        ::close(fd);
    }
    return outcome;
}

Read readAll(const QString& path, QByteArray* bytes, QString* error, qint64 maxBytes)
{
    bytes->clear();
    Read outcome = Read::Failed;
    const int fd = openRegular(path, &outcome, error);
    if (fd < 0) {
        return outcome;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setError(error, file.errorString());
        return Read::Failed;
    }
    *bytes = maxBytes < 0 ? file.readAll() : file.read(maxBytes);
    if (file.error() != QFileDevice::NoError) {
        setError(error, file.errorString());
        bytes->clear();
        return Read::Failed;
    }
    return Read::Ok;
}

int openForReading(const QString& path, Read* outcome, QString* error)
{
    const int fd = openRegular(path, outcome, error);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return fd;
}

bool write(const QString& path, const QByteArray& bytes, Mode mode, QString* error)
{
    return write(path, [&bytes](QIODevice& device, QString* why) { return writeAll(device, bytes, why); }, mode,
                 error);
}

bool write(const QString& path, const Producer& produce, Mode mode, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    bool exists = false;
    if (!checkTarget(native, &exists, error)) {
        return false;
    }
    bool placeholder = false;
    if (!exists && mode.whenNew >= 0) {
        // An empty file of the right mode first: QSaveFile gives its temporary
        // file the mode of the file it replaces from the start, where a new one
        // would be readable under the umask until we could change it.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode.whenNew);
        if (fd >= 0) {
            ::fchmod(fd, mode_t(mode.whenNew));
            ::close(fd);
            placeholder = true;
        }
    }
    if (!replace(path, produce, mode, error)) {
        if (placeholder) {
            ::unlink(native.constData());
        }
        return false;
    }
    return true;
}

namespace {

bool replace(const QString& path, const Producer& produce, Mode mode, QString* error)
{
    QSaveFile file(path);
    // Never fall back to writing in place: a failure must leave the old file whole.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    if (mode.always >= 0 && ::fchmod(file.handle(), mode_t(mode.always)) != 0) {
        setError(error, systemError(errno));
        file.cancelWriting();
        return false;
    }
    // Qt 6.4's commit() can report success after its own final flush failed (a full
    // disk, a file size limit), leaving a cut file in place: flush and check first.
    if (!produce(file, error)) {
        file.cancelWriting();
        return false;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        setError(error, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

} // namespace

int modeOf(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return -1;
    }
    return int(st.st_mode & 07777);
}

} // namespace safefile
