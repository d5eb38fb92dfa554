/*
 * Checks that the lock in a shared folder is kept per machine. The machine's name goes into the
 * lock's file name, so copies on different machines use different files. The cases plant lock
 * files by hand, then let a SingleInstance try to acquire the folder. The last test runs two
 * instances against one folder within this process.
 */
#include "platform/Machine.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace {

// A lock file as QLockFile writes it: the process, the program, the host.
void putLock(const QString& path, qint64 pid, const QString& host)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(pid) + "\nnurevo\n" + host.toUtf8() + "\n");
}

} // namespace

TEST(MachineName, IsSafeInAFileNameAndStableWithinARun)
{
    const QString name = machine::name();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(name, machine::name());
    // One separator or dot from a host name here would change the path or the suffix built below.
    for (const QChar c : name) {
        EXPECT_TRUE(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) << name.toStdString();
    }
    EXPECT_EQ(machine::ownFileName(QStringLiteral("nurevo"), QStringLiteral(".lock")),
              QStringLiteral("nurevo_") + name + QStringLiteral(".lock"));
}

// What the folder holds beside us decides whether this machine's copy may run.
TEST(MachineLock, AnotherMachinesLockNeverBlocksOursAndOneOfOursAlwaysDoes)
{
    // A process alive on this machine that is not this test.
    const qint64 alive = qint64(::getppid());
    const QString host = QSysInfo::machineHostName();
    struct Case
    {
        // Each case fills the folder through put, and runs tells whether acquire() must then
        // succeed. For a plain nurevo.lock both host and process matter: a live process blocks
        // only under this host's name, and 999999999 is above the highest process number Linux
        // gives out.
        const char* name;
        std::function<void(const QString& folder)> put;
        bool runs;
    } cases[] = {
        {"an empty folder", [](const QString&) {}, true},
        {"another machine's lock, synced here",
         [&](const QString& f) { putLock(f + QStringLiteral("/nurevo_elsewhere.lock"), alive, QStringLiteral("elsewhere")); },
         true},
        {"an older version's lock from another machine",
         [&](const QString& f) { putLock(f + QStringLiteral("/nurevo.lock"), alive, QStringLiteral("elsewhere")); },
         true},
        {"an older version's lock of a killed copy here",
         [&](const QString& f) { putLock(f + QStringLiteral("/nurevo.lock"), 999999999, host); }, true},
        {"an older version running here",
         [&](const QString& f) { putLock(f + QStringLiteral("/nurevo.lock"), alive, host); }, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        c.put(dir.path());
        // Declared after dir, so it is destroyed before the folder is removed.
        SingleInstance instance(dir.path());
        EXPECT_EQ(instance.acquire(), c.runs) << c.name;
        if (c.runs) {
            EXPECT_TRUE(QFile::exists(dir.filePath(SingleInstance::lockName()))) << c.name;
        }
    }
}

TEST(MachineLock, TwoCopiesOnOneMachineStillFindEachOther)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    ASSERT_TRUE(first.acquire());
    // first must stay in scope: it holds the lock that second runs into and is the one
    // wakeRunning() has to reach.
    SingleInstance second(dir.path());
    EXPECT_FALSE(second.acquire());
    // Two spellings of one folder must give one key, or the copies would miss each other.
    EXPECT_EQ(SingleInstance::keyFor(dir.path()), SingleInstance::keyFor(dir.path() + QStringLiteral("/.")));
    EXPECT_TRUE(second.wakeRunning());
}
