#include "files/FileIdentity.h"

#include "files/SafeFile.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace fileidentity {

namespace {

// OpenSSL's SHA-256 gives the same values as any other, at the speed of the CPU's
// own SHA instructions: a large history is hashed in a fraction of its read.
class Sha256
{
public:
    Sha256() : m_ctx(EVP_MD_CTX_new()) { m_ok = m_ctx && EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr) == 1; }
    ~Sha256() { EVP_MD_CTX_free(m_ctx); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const char* data, size_t size) { m_ok = m_ok && EVP_DigestUpdate(m_ctx, data, size) == 1; }
    // Empty when the library failed.
    QByteArray result()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!m_ok || EVP_DigestFinal_ex(m_ctx, digest, &length) != 1) {
            return QByteArray();
        }
        return QByteArray(reinterpret_cast<const char*>(digest), int(length));
    }

private:
    EVP_MD_CTX* m_ctx;
    bool m_ok = false;
};

} // namespace

QByteArray sha256(QByteArrayView bytes)
{
    Sha256 hash;
    hash.add(bytes.data(), size_t(bytes.size()));
    return hash.result();
}

bool ofOpen(int fd, FileIdentity* identity)
{
    *identity = FileIdentity();
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    Sha256 hash;
    const size_t chunk = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[chunk]);
    qint64 size = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.get(), chunk, off_t(size));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        hash.add(buffer.get(), size_t(n));
        size += n;
    }
    ::close(fd);
    const QByteArray digest = hash.result();
    if (digest.isEmpty()) {
        return false;
    }
    identity->size = size;
    identity->mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    identity->sha256 = digest;
    return true;
}

bool of(const QString& path, FileIdentity* identity)
{
    *identity = FileIdentity();
    safefile::Read outcome = safefile::Read::Failed;
    const int fd = safefile::openForReading(path, &outcome);
    if (fd < 0) {
        return outcome == safefile::Read::Missing;
    }
    return ofOpen(fd, identity);
}

LaterIdentity known(const FileIdentity& identity)
{
    std::promise<FileIdentity> promise;
    promise.set_value(identity);
    return promise.get_future().share();
}

namespace {

FileStamp stampFrom(const struct stat& st)
{
    FileStamp stamp;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

} // namespace

FileStamp stampOf(const QString& path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return FileStamp();
    }
    return stampFrom(st);
}

FileIdentity unknown()
{
    FileIdentity identity;
    identity.size = -2;
    return identity;
}

LaterIdentity later(const QString& path, bool* failed, FileStamp* stamp)
{
    *failed = false;
    if (stamp) {
        *stamp = FileStamp();
    }
    safefile::Read outcome = safefile::Read::Failed;
    const int fd = safefile::openForReading(path, &outcome);
    if (fd < 0) {
        *failed = outcome != safefile::Read::Missing;
        return known(FileIdentity());
    }
    struct stat st = {};
    if (stamp && ::fstat(fd, &st) == 0) {
        *stamp = stampFrom(st);
    }
    // The last holder of the identity waits for the thread (std::async's own rule).
    return std::async(std::launch::async, [fd] {
               FileIdentity identity;
               if (!ofOpen(fd, &identity)) {
                   identity = unknown();
               }
               return identity;
           })
        .share();
}

} // namespace fileidentity
