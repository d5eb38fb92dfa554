#pragma once

#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

// A private X server for the tests of one binary: it neither touches a
// desktop nor races other tests run in parallel. DISPLAY points at it.
class XvfbServer
{
public:
    /** nullptr when Xvfb is not installed or does not start; `extra` are more
     *  arguments of the server ("-extension", "XFIXES" turns one off). */
    static std::unique_ptr<XvfbServer> start(const QStringList& extra = {})
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            return nullptr;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            return nullptr;
        }
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        auto server = std::unique_ptr<XvfbServer>(new XvfbServer);
        // -displayfd: the server picks a free display and names it on the pipe.
        // Without -noreset it would refuse connections for a moment each time
        // the last client leaves.
        server->m_process.setProgram(QStringLiteral("Xvfb"));
        server->m_process.setArguments(QStringList{QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("640x480x24")} + extra);
        server->m_process.setStandardOutputFile(QProcess::nullDevice());
        server->m_process.setStandardErrorFile(QProcess::nullDevice());
        server->m_process.start();
        close(fds[1]);
        std::string display;
        pollfd pfd{fds[0], POLLIN, 0};
        char buffer[32];
        while (poll(&pfd, 1, 10000) > 0) {
            const ssize_t n = read(fds[0], buffer, sizeof(buffer));
            if (n <= 0) {
                break;
            }
            display.append(buffer, size_t(n));
            if (display.find('\n') != std::string::npos) {
                break;
            }
        }
        close(fds[0]);
        if (display.empty() || display.back() != '\n') {
            return nullptr;
        }
        display.pop_back();
        setenv("DISPLAY", (":" + display).c_str(), 1);
        return server;
    }

    ~XvfbServer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    XvfbServer() = default;
    QProcess m_process;
};
