#pragma once

#include "platform/InstanceLock.h"

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

// One running copy per data folder: a second start in the same current
// directory wakes the first and ends, instead of writing the same files twice.
class SingleInstance : public QObject, public InstanceLock
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    /** True when this process is the one running for the folder. */
    bool acquire();
    /** Asks the running copy to show its main window. */
    bool wakeRunning();
    void release() override;

    static QString keyFor(const QString& dataFolder);

Q_SIGNALS:
    void wakeRequested();

private:
    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
