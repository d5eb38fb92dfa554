#include "platform/SingleInstance.h"

#include "platform/Machine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

} // namespace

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
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket by that name is a leftover of a killed copy.
    QLocalServer::removeServer(m_socket);
    if (m_server->listen(m_socket)) {
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = m_server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket, false); });
                connect(socket, &QLocalSocket::disconnected, this, [this, socket] { readRequest(socket, true); });
                // Whatever a client has sent by now is all it says.
                QTimer::singleShot(2000, socket, [this, socket] { readRequest(socket, true); });
            }
        });
    }
    return true;
}

void SingleInstance::readRequest(QLocalSocket* socket, bool ended)
{
    if (socket->property("answered").toBool()) {
        return;
    }
    // One short line: "show" or "popup". A client that says nothing (an
    // older copy) asks for the main window; anything else is ignored.
    if (!socket->canReadLine() && !ended && socket->bytesAvailable() < MaxRequest) {
        return;
    }
    socket->setProperty("answered", true);
    const QByteArray line = socket->readLine(MaxRequest).trimmed();
    socket->disconnectFromServer();
    socket->deleteLater();
    if (line == "popup") {
        Q_EMIT popupRequested();
    } else if (line.isEmpty() || line == "show") {
        Q_EMIT wakeRequested();
    }
}

bool SingleInstance::wakeRunning(Request request)
{
    if (m_socket.isEmpty()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(m_socket);
    if (!socket.waitForConnected(1000)) {
        return false;
    }
    socket.write(request == Request::Popup ? "popup\n" : "show\n");
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::wakeListening(const QString& dataFolder, Request request)
{
    const QString folder = socketFolder();
    if (folder.isEmpty()) {
        return false;
    }
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + keyFor(dataFolder));
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof(address.sun_path))) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    // A copy that hangs with its queue of callers full must not hang this start
    // too: a second at most, as wakeRunning waits.
    bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (!connected && (errno == EAGAIN || errno == EINPROGRESS)) {
        pollfd ready = {fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof(error);
        connected = ::poll(&ready, 1, 1000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0
                    && error == 0;
    }
    bool sent = false;
    if (connected) {
        const char* line = request == Request::Popup ? "popup\n" : "show\n";
        const size_t size = std::strlen(line);
        // A line this short goes whole into an empty socket's buffer.
        sent = ::send(fd, line, size, MSG_NOSIGNAL) == ssize_t(size);
    }
    ::close(fd);
    return sent;
}

void SingleInstance::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}
