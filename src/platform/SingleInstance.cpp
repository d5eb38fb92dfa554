#include "platform/SingleInstance.h"

#include "platform/Machine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Ours alone: a real folder (no link), owned by us, that nobody else may enter.
bool isPrivateFolder(const QString& path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// An older version running on this machine holds the folder by the old name; one
// that ran on another machine, or was killed, does not.
bool legacyHeldHere(const QString& path)
{
    qint64 pid = 0;
    QString host;
    QString app;
    QLockFile legacy(path);
    if (!legacy.getLockInfo(&pid, &host, &app) || host != QSysInfo::machineHostName() || pid <= 0) {
        return false;
    }
    return pid != qint64(::getpid()) && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The most a caller may say: one short line.
constexpr int MaxRequest = 64;
// Whatever a caller has sent by then is all it says.
constexpr int CallerWaitMs = 2000;

bool socketAddress(const QString& path, sockaddr_un* address, socklen_t* length)
{
    const QByteArray name = QFile::encodeName(path);
    *address = sockaddr_un();
    if (name.isEmpty() || size_t(name.size()) >= sizeof(address->sun_path)) {
        return false;
    }
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, name.constData(), size_t(name.size()));
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()) + 1);
    return true;
}

} // namespace

// One connection to the wake-up socket, until its request is read.
class SingleInstance::Caller : public QObject
{
public:
    Caller(int fd, SingleInstance* owner)
        : QObject(owner)
        , m_fd(fd)
        , m_notifier(fd, QSocketNotifier::Read, this)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this, owner] { read(owner); });
        QTimer::singleShot(CallerWaitMs, this, [this, owner] { answer(owner, true); });
    }
    ~Caller() override { ::close(m_fd); }

private:
    void read(SingleInstance* owner)
    {
        bool ended = false;
        char buffer[MaxRequest];
        while (m_sent.size() < MaxRequest) {
            const ssize_t n = ::recv(m_fd, buffer, size_t(MaxRequest - m_sent.size()), 0);
            if (n > 0) {
                m_sent.append(buffer, qsizetype(n));
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // Closed, or failed: what it sent is all there is.
            ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        answer(owner, ended);
    }
    void answer(SingleInstance* owner, bool ended)
    {
        if (m_answered) {
            return;
        }
        if (owner->readRequest(m_sent, ended)) {
            m_answered = true;
            m_notifier.setEnabled(false);
            deleteLater();
        }
    }

    int m_fd;
    QSocketNotifier m_notifier;
    QByteArray m_sent;
    bool m_answered = false;
};

SingleInstance::SingleInstance(const QString& dataFolder, QObject* parent)
    : QObject(parent)
    , m_folder(QDir(dataFolder).absolutePath())
{
    const QString folder = socketFolder();
    if (!folder.isEmpty()) {
        m_socket = folder + QLatin1Char('/') + keyFor(dataFolder);
    }
}

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::lockName()
{
    return machine::ownFileName(QStringLiteral("nurevo"), QStringLiteral(".lock"));
}

QString SingleInstance::keyFor(const QString& dataFolder)
{
    // The host too: a socket folder in a home shared between machines holds each one's own.
    const QString canonical = QDir(dataFolder).canonicalPath() + QLatin1Char('\n') + machine::name();
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("nurevo-") + QString::fromLatin1(hash);
}

QString SingleInstance::socketFolder()
{
    // The runtime folder is the user's own by definition (0700); /tmp is everyone's,
    // so there we make a folder of our own and trust it only when it is ours.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(QFile::decodeName(runtime))) {
        return QFile::decodeName(runtime);
    }
    const QString own = QDir::tempPath() + QStringLiteral("/nurevo-") + QString::number(::geteuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (isPrivateFolder(own)) {
        return own;
    }
    // Someone else made that name first (a folder, a link): the user's cache
    // folder is out of other users' reach, and every start of ours finds the
    // same one there.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache)) {
        return QString();
    }
    const QString inCache = cache + QStringLiteral("/nurevo");
    ::mkdir(QFile::encodeName(inCache).constData(), 0700);
    return isPrivateFolder(inCache) ? inCache : QString();
}

bool SingleInstance::acquire()
{
    if (legacyHeldHere(m_folder + QLatin1Char('/') + QLatin1String(LegacyLockName))) {
        return false;
    }
    m_lock = std::make_unique<QLockFile>(m_folder + QLatin1Char('/') + lockName());
    // A lock left by a killed copy is taken over at once: its process is gone.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        const bool held = m_lock->error() == QLockFile::LockFailedError;
        m_lock.reset();
        if (held) {
            return false;
        }
        // A folder we cannot write to: nothing to guard, since no file of it can be
        // replaced either; the program runs and says so when it saves.
        qWarning("nurevo: no lock in the data folder: it is not writable");
    }
    if (m_socket.isEmpty()) {
        return true;
    }
    listen();
    return true;
}

void SingleInstance::listen()
{
    sockaddr_un address;
    socklen_t length = 0;
    if (!socketAddress(m_socket, &address, &length)) {
        return;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return;
    }
    // The lock is ours, so a socket by that name is a leftover of a killed copy.
    ::unlink(address.sun_path);
    // Only this user may call, whatever the folder allows.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0
        || ::chmod(address.sun_path, 0600) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return;
    }
    m_listener = fd;
    m_listening = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listening, &QSocketNotifier::activated, this, &SingleInstance::acceptCallers);
}

void SingleInstance::acceptCallers()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        new Caller(fd, this);
    }
}

bool SingleInstance::readRequest(const QByteArray& sent, bool ended)
{
    // One short line: "show" or "popup". A caller that says nothing (an
    // older copy) asks for the main window; anything else is ignored.
    if (m_listener < 0) {
        return true;
    }
    const qsizetype end = sent.indexOf('\n');
    if (end < 0 && !ended && sent.size() < MaxRequest) {
        return false;
    }
    const QByteArray line = sent.left(end < 0 ? sent.size() : end).trimmed();
    if (line == "popup") {
        Q_EMIT popupRequested();
    } else if (line.isEmpty() || line == "show") {
        Q_EMIT wakeRequested();
    }
    return true;
}

namespace {

// One call to the copy listening at `path`.
bool call(const QString& path, SingleInstance::Request request)
{
    sockaddr_un address;
    socklen_t length = 0;
    if (path.isEmpty() || !socketAddress(path, &address, &length)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // A copy too busy to take the call within a second counts as out of reach.
    const timeval wait{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return false;
    }
    // A line lost on the way still wakes it: saying nothing asks for the main window.
    const QByteArray line = request == SingleInstance::Request::Popup ? QByteArrayLiteral("popup\n")
                                                                      : QByteArrayLiteral("show\n");
    ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
    ::close(fd);
    return true;
}

} // namespace

bool SingleInstance::wakeRunning(Request request)
{
    return call(m_socket, request);
}

bool SingleInstance::wakeListening(const QString& dataFolder, Request request)
{
    const QString folder = socketFolder();
    return !folder.isEmpty() && call(folder + QLatin1Char('/') + keyFor(dataFolder), request);
}

void SingleInstance::release()
{
    if (m_listener >= 0) {
        delete m_listening;
        m_listening = nullptr;
        // Callers still being read are dropped with the socket (readRequest ignores them now).
        for (Caller* caller : findChildren<Caller*>(Qt::FindDirectChildrenOnly)) {
            caller->deleteLater();
        }
        ::close(m_listener);
        m_listener = -1;
        ::unlink(QFile::encodeName(m_socket).constData());
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}
