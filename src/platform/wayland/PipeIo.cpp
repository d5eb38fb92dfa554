/*
 * Moves byte arrays through pipes in steps: drain and fill do what is possible at once on a
 * non-blocking descriptor and report whether to come back later. Progress lives with the caller,
 * in the data gathered so far and in the written offset, so the same transfer is resumed by
 * calling again with the same arguments.
 */
#include "platform/wayland/PipeIo.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace datacontrol::pipeio {

bool open(int fds[2])
{
    // Close-on-exec keeps both ends out of programs started later, where a stray copy of the write
    // end would hold back the end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    setNonBlocking(fds[0]);
    return true;
}

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void close(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

Drained drain(int fd, QByteArray& data, qsizetype cap)
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            // Checked before appending, so the piece that would cross the cap is dropped: with cap
            // 100 and 90 bytes held, 10 more fit and 11 are TooBig.
            if (data.size() + n > cap) {
                return Drained::TooBig;
            }
            data.append(buffer, n);
            continue;
        }
        if (n == 0) {
            return Drained::End;
        }
        if (errno == EINTR) {
            continue;
        }
        return errno == EAGAIN ? Drained::More : Drained::Error;
    }
}

Filled fill(int fd, const QByteArray& data, qsizetype& written)
{
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            return Filled::More;
        }
        if (n < 0 && errno == EPIPE) {
            // The signal is blocked on the worker thread: take it off, or
            // it piles up.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            const timespec zero{0, 0};
            sigtimedwait(&pipeSignal, nullptr, &zero);
        }
        return Filled::Closed;
    }
    return Filled::Done;
}

} // namespace datacontrol::pipeio
