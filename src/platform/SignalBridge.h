#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

// Brings SIGTERM, SIGHUP and SIGINT into the event loop: the handler only writes
// the signal's number to a socket pair, and a notifier on the other end emits
// `received` from the event loop, where any code may run.
class SignalBridge : public QObject
{
    Q_OBJECT
public:
    explicit SignalBridge(QObject* parent = nullptr);
    ~SignalBridge() override;

    /** Routes `signalNumbers` here; false when the socket pair or a handler could not be set up. */
    bool install(const QList<int>& signalNumbers);

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
    QList<int> m_installed;
};
