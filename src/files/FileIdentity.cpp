#include "files/FileIdentity.h"

#include "files/SafeFile.h"

#include <QCryptographicHash>

#include <sys/stat.h>
#include <unistd.h>

namespace fileidentity {

bool of(const QString& path, FileIdentity* identity)
{
    *identity = FileIdentity();
    safefile::Read outcome = safefile::Read::Failed;
    const int fd = safefile::openForReading(path, &outcome);
    if (fd < 0) {
        return outcome == safefile::Read::Missing;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        hash.addData(QByteArrayView(buffer.constData(), n));
        size += n;
    }
    ::close(fd);
    identity->size = size;
    identity->mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    identity->sha256 = hash.result();
    return true;
}

} // namespace fileidentity
