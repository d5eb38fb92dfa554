#include "files/FileIdentity.h"

#include "files/SafeFile.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>

#include <memory>
#include <mutex>
#include <type_traits>

#include <cerrno>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileidentity {

namespace {

// OpenSSL's SHA-256 gives the same values as Qt's, at the speed of the CPU's own
// SHA instructions: a large history is hashed in a fraction of its read. It is
// loaded at the first large file, not with the program: linked, its relocations
// alone keep more than a megabyte resident for the whole run. Small files (the
// palette, the settings) take Qt's, whose time does not show there; so does
// every file on a system without the library.
struct Crypto
{
    decltype(&EVP_MD_CTX_new) ctxNew = nullptr;
    decltype(&EVP_MD_CTX_free) ctxFree = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;

    // Null when the library or one of its functions is not there.
    static const Crypto* get()
    {
        static std::once_flag once;
        static Crypto crypto;
        static bool loaded = false;
        std::call_once(once, [] { loaded = crypto.load(); });
        return loaded ? &crypto : nullptr;
    }

private:
    bool load()
    {
        // Never unloaded: the functions stay in use for the rest of the run.
        void* lib = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            return false;
        }
        auto take = [lib](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
            return fn != nullptr;
        };
        return take(ctxNew, "EVP_MD_CTX_new") && take(ctxFree, "EVP_MD_CTX_free") && take(sha256, "EVP_sha256")
            && take(init, "EVP_DigestInit_ex") && take(update, "EVP_DigestUpdate")
            && take(final, "EVP_DigestFinal_ex");
    }
};

class Sha256
{
public:
    // From this size on the library is worth loading.
    static constexpr qint64 FastFrom = 1 << 20;

    explicit Sha256(qint64 expectedSize)
    {
        m_crypto = expectedSize >= FastFrom ? Crypto::get() : nullptr;
        if (m_crypto) {
            m_ctx = m_crypto->ctxNew();
            m_ok = m_ctx && m_crypto->init(m_ctx, m_crypto->sha256(), nullptr) == 1;
        } else {
            m_qt = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
            m_ok = true;
        }
    }
    ~Sha256()
    {
        if (m_crypto) {
            m_crypto->ctxFree(m_ctx);
        }
    }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const char* data, size_t size)
    {
        if (m_qt) {
            m_qt->addData(QByteArrayView(data, qsizetype(size)));
        } else {
            m_ok = m_ok && m_crypto->update(m_ctx, data, size) == 1;
        }
    }
    // Empty when the library failed.
    QByteArray result()
    {
        if (m_qt) {
            return m_qt->result();
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!m_ok || m_crypto->final(m_ctx, digest, &length) != 1) {
            return QByteArray();
        }
        return QByteArray(reinterpret_cast<const char*>(digest), int(length));
    }

private:
    const Crypto* m_crypto = nullptr;
    EVP_MD_CTX* m_ctx = nullptr;
    std::unique_ptr<QCryptographicHash> m_qt;
    bool m_ok = false;
};

} // namespace

QByteArray sha256(QByteArrayView bytes)
{
    Sha256 hash(bytes.size());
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
    Sha256 hash(qint64(st.st_size));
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
