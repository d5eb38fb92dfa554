#pragma once

#include "platform/InstanceLock.h"

#include <QLockFile>
#include <QObject>

#include <memory>

class QSocketNotifier;

// One running copy per data folder and machine. The lock lives in the data folder
// itself, so that every start on that folder sees it, whatever its runtime folder;
// its name carries the host, so that another machine sharing the folder (a sync
// engine, a network share) neither blocks us nor takes ours over. A lock left by a
// killed copy is taken over at once. A second start on the folder wakes the first
// through a socket in a folder only this user can enter, and ends.
class SingleInstance : public QObject, public InstanceLock
{
    Q_OBJECT
public:
    /** This machine's lock in the data folder. */
    static QString lockName();
    // What older versions locked the folder with, whichever machine they ran on.
    static constexpr const char* LegacyLockName = "nurevo.lock";

    explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    /** True when this process is the one running for the folder. */
    bool acquire();
    enum class Request { Show, Popup };

    /** Asks the running copy to show its main window, or to bring up the
     *  palette as its hotkey does; false when it cannot be reached (it runs
     *  under another runtime folder, another machine, or is ending). */
    bool wakeRunning(Request request = Request::Show);
    /** The same without any object of Qt's (no application, no event loop): what a
     *  start that only wakes the running copy does before it builds anything.
     *  False when no copy listens for the folder; then start as usual. */
    static bool wakeListening(const QString& dataFolder, Request request);
    void release() override;

    /** The socket's name for a data folder, the same for every start on it. */
    static QString keyFor(const QString& dataFolder);
    /** The folder for the wake-up socket: the user's runtime folder, or one of our own
     *  in the temporary folder, or, when another user has taken that name, one in the
     *  user's cache folder; empty when none is ours alone, and then no socket is used. */
    static QString socketFolder();

Q_SIGNALS:
    void wakeRequested();
    void popupRequested();

private:
    class Caller;
    void listen();
    void acceptCallers();
    /** Acts on what a caller has sent so far; true once it is answered. */
    bool readRequest(const QByteArray& sent, bool ended);

    QString m_folder;
    QString m_socket;
    std::unique_ptr<QLockFile> m_lock;
    // The wake-up socket, a plain Unix socket: Qt's own local sockets would
    // load Qt Network and its libraries into the resident process for one line.
    int m_listener = -1;
    QSocketNotifier* m_listening = nullptr;
};
