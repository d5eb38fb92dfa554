/*
 * Turns Unix signals into a Qt signal through a non-blocking socket pair: the handler writes one
 * byte, which wakes the notifier in the event loop, and readPending() emits the number. The pair
 * is global because a plain signal handler is given no object to find it through.
 */
#include "platform/SignalBridge.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the handler, [1] read by the notifier.
int g_fds[2] = {-1, -1};

void onSignal(int number)
{
    // The handler may interrupt code that is about to look at errno, and write() can change it.
    const int saved = errno;
    const char byte = char(number);
    // A full pipe means a signal is already pending: dropping this one is fine.
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
    errno = saved;
}

} // namespace

SignalBridge::SignalBridge(QObject* parent)
    : QObject(parent)
{
}

SignalBridge::~SignalBridge()
{
    // Handlers go back to the default before the sockets close, so that no late signal writes to a
    // closed descriptor.
    for (int number : m_installed) {
        std::signal(number, SIG_DFL);
    }
    delete m_notifier;
    for (int& fd : g_fds) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

bool SignalBridge::install(const QList<int>& signalNumbers)
{
    if (g_fds[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) {
            return false;
        }
        ::fcntl(g_fds[0], F_SETFL, ::fcntl(g_fds[0], F_GETFL) | O_NONBLOCK);
        ::fcntl(g_fds[1], F_SETFL, ::fcntl(g_fds[1], F_GETFL) | O_NONBLOCK);
        m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &SignalBridge::readPending);
    }
    bool ok = true;
    for (int number : signalNumbers) {
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(number, &action, nullptr) == 0) {
            m_installed.append(number);
        } else {
            // One refused signal does not undo the others: they stay routed here although the
            // result is false.
            ok = false;
        }
    }
    return ok;
}

void SignalBridge::readPending()
{
    char byte = 0;
    while (::read(g_fds[1], &byte, 1) == 1) {
        Q_EMIT received(int(byte));
    }
}
