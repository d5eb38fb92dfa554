/*
 * Reads regular files and replaces them so that an interrupted write leaves the old content or the
 * new. A write first checks what stands at the path, follows an accepted link to its target, fills
 * a temporary file in the same folder, syncs it and renames it over the target. Reading goes
 * through one shared open that refuses anything but a regular file. The remaining functions check
 * ownership, report permissions and clear temporary files that a killed write left behind. A
 * process-wide hook, when set, is told of every stage of a replacement.
 */
#include "files/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safefile {

namespace {
StepHook g_stepHook = nullptr;
} // namespace

void setStepHook(StepHook hook)
{
    g_stepHook = hook;
}

void step(const char* name)
{
    if (g_stepHook) {
        g_stepHook(name);
    }
}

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
    // lstat looks at the link itself; stat would report the target and hide who owns the link.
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
            // A dangling link counts as no file: the path is then not resolved, and the rename
            // replaces the link itself.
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

bool replace(const QByteArray& native, const Producer& produce, Mode mode, bool exists, QString* error,
             const BeforeReplace& beforeReplace);


} // namespace

// A device may take part of the bytes, so the rest is offered again. A result of 0 counts as
// failure, or the loop would never end; empty input succeeds without a write.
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
        // Kept at once, since later calls may change errno before the outcome is chosen.
        const int err = errno;
        setError(error, systemError(err));
        *outcome = err == ENOENT ? Read::Missing : Read::Failed;
        return -1;
    }
    struct stat st = {};
    // Checks the opened descriptor, not the path, so the answer holds for the very file that will
    // be read.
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

// Tests by opening: a file that exists but cannot be opened, or a folder, is Failed, not Missing.
Read probe(const QString& path)
{
    Read outcome = Read::Failed;
    const int fd = openRegular(path, &outcome, nullptr);
    if (fd >= 0) {
        ::close(fd);
    }
    return outcome;
}

// A negative maxBytes reads to the end. On failure bytes is left empty, so part of a file is not
// taken for all of it.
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
    // Once this succeeds the QFile owns the descriptor and closes it; until then closing it is up
    // to this function.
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

// The caller owns the returned descriptor and must close it; -1 means there is none and outcome
// says why.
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
    return write(path, produce, mode, error, {});
}

// checkTarget must run first: it refuses foreign links before any is resolved, and its exists
// decides which permissions the new file gets.
bool write(const QString& path, const Producer& produce, Mode mode, QString* error, const BeforeReplace& beforeReplace)
{
    QByteArray native = QFile::encodeName(path);
    bool exists = false;
    if (!checkTarget(native, &exists, error)) {
        return false;
    }
    // A link of our own is written through: its target is what gets replaced.
    if (exists) {
        struct stat link = {};
        if (::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
            char* real = ::realpath(native.constData(), nullptr);
            if (!real) {
                setError(error, systemError(errno));
                return false;
            }
            // With the real path, the temporary file lands beside the target and the rename leaves
            // the link in place.
            native = QByteArray(real);
            std::free(real);
        }
    }
    return replace(native, produce, mode, exists, error, beforeReplace);
}

namespace {

// The folder of `native`, to make the temporary file in and to sync after the rename.
QByteArray folderOf(const QByteArray& native)
{
    // "a.txt" gives ".", "/a.txt" gives "/" and "/d/a.txt" gives "/d".
    const qsizetype slash = native.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : native.left(slash);
}

bool replace(const QByteArray& native, const Producer& produce, Mode mode, bool exists, QString* error,
             const BeforeReplace& beforeReplace)
{
    // The mode the file ends with: an existing file keeps its own, a new one gets
    // `whenNew` (or the umask's), `always` wins over both.
    int finalMode = -1;
    if (mode.always >= 0) {
        finalMode = mode.always;
    } else if (exists) {
        struct stat st = {};
        if (::stat(native.constData(), &st) == 0) {
            finalMode = int(st.st_mode & 07777);
        }
    } else if (mode.whenNew >= 0) {
        finalMode = mode.whenNew;
    } else {
        // The umask can be read only by setting it, so it is put back at once. A mask of 022 gives
        // 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        finalMode = int(0666 & ~mask);
    }
    // The temporary file is private from its first instant (mkostemp makes it 0600),
    // never a stand-in under the real name: a kill at any point leaves the old file
    // or the new one, never an empty one.
    const qsizetype slash = native.lastIndexOf('/');
    // For "a.txt" this is ".a.txt.XXXXXX", the pattern removeLeftovers looks for. It must be in
    // the target's folder, because rename does not cross file systems.
    QByteArray temp = folderOf(native) + '/' + '.' + native.mid(slash + 1) + ".XXXXXX";
    // Writes the chosen characters into temp, which from here on holds the real name.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, systemError(errno));
        return false;
    }
    step("created");
    // Every failure after creation ends here, so the temporary file goes and the target stays as
    // it was.
    auto fail = [&](const QString& why) {
        setError(error, why);
        ::unlink(temp.constData());
        return false;
    };
    // Set before any content is written. If no mode could be found, -1 leaves the file at 0600.
    if (finalMode >= 0 && finalMode != 0600 && ::fchmod(fd, mode_t(finalMode)) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(systemError(err));
    }
    {
        QFile file;
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return fail(file.errorString());
        }
        QString why;
        if (!produce(file, &why)) {
            file.close();
            return fail(why.isEmpty() ? file.errorString() : why);
        }
        // Moves QFile's own buffer to the system; fsync below covers only what has arrived there.
        if (!file.flush() || file.error() != QFileDevice::NoError) {
            const QString text = file.errorString();
            file.close();
            return fail(text);
        }
        step("written");
        // Must come before the rename, or after a power cut the real name could stand for content
        // that never reached the disk.
        if (::fsync(fd) != 0) {
            const int err = errno;
            file.close();
            return fail(systemError(err));
        }
        file.close();
    }
    step("synced");
    // Called while the complete new file and the old one both exist; returning false gives up the
    // replacement.
    if (beforeReplace && !beforeReplace(QFile::decodeName(temp))) {
        return fail(QStringLiteral("the journal could not note the new file"));
    }
    if (::rename(temp.constData(), native.constData()) != 0) {
        return fail(systemError(errno));
    }
    step("renamed");
    // The rename itself reaches the disk only with its folder.
    const int dir = ::open(folderOf(native).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so a folder that cannot be opened does not turn the result
    // into a failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    step("folder synced");
    return true;
}

} // namespace

// A path where nothing can be found counts as ours, as does our own dangling link. Otherwise both
// the link and its target must belong to this user; unlike in checkTarget, a link owned by root
// does not pass.
bool ours(const QString& path, QString* why)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(native.constData(), &st) != 0) {
        return true;
    }
    const uid_t me = ::geteuid();
    if (S_ISLNK(st.st_mode)) {
        if (st.st_uid != me) {
            setError(why, QStringLiteral("a symbolic link owned by another user"));
            return false;
        }
        if (::stat(native.constData(), &st) != 0) {
            return true;
        }
    }
    if (st.st_uid != me) {
        setError(why, QStringLiteral("owned by another user"));
        return false;
    }
    return true;
}

QStringList removeLeftovers(const QString& folder, const QStringList& names)
{
    // What mkostemp puts in place of "XXXXXX".
    static const QRegularExpression suffix(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    QStringList removed;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        // The 7 is the dot and six characters: for "a.txt" the stem ".a.txt" has 6, so
        // ".a.txt.Xy12Z9" with 13 matches.
        const bool named = std::any_of(names.begin(), names.end(), [&entry](const QString& name) {
            const QString stem = QLatin1Char('.') + name;
            return entry.size() == stem.size() + 7 && entry.startsWith(stem)
                && suffix.match(entry.mid(stem.size())).hasMatch();
        });
        if (!named) {
            continue;
        }
        const QByteArray native = QFile::encodeName(dir.filePath(entry));
        struct stat st = {};
        // lstat keeps a link with a matching name from being followed; links and other users'
        // files stay.
        if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            continue;
        }
        if (::unlink(native.constData()) == 0) {
            removed.append(entry);
        }
    }
    return removed;
}

// Follows links, so it gives the target's permission bits. It returns -1 when there is nothing to
// ask, which replace() treats as no mode set.
int modeOf(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return -1;
    }
    return int(st.st_mode & 07777);
}

} // namespace safefile
