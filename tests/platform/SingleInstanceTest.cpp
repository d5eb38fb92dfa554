#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Sets an environment variable for one test and puts the old value back.
class Env
{
public:
    Env(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    ~Env()
    {
        if (m_had) {
            qputenv(m_name, m_old);
        } else {
            qunsetenv(m_name);
        }
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

enum class Squat { None, Link, OpenFolder, File };

class SquattedTemporaryFolder : public ::testing::TestWithParam<Squat>
{
};

// With no runtime folder, whatever stands at the temporary folder's name for
// us: the second start still reaches the first, and asks for the palette.
TEST_P(SquattedTemporaryFolder, ASecondStartStillReachesTheFirst)
{
    QTemporaryDir root;
    const QString tmp = root.path() + QStringLiteral("/tmp");
    const QString data = root.path() + QStringLiteral("/data");
    ASSERT_TRUE(QDir().mkpath(tmp) && QDir().mkpath(data) && QDir().mkpath(root.path() + QStringLiteral("/elsewhere")));
    const QString name = tmp + QStringLiteral("/nurevo-") + QString::number(::geteuid());
    switch (GetParam()) {
    case Squat::None:
        break;
    case Squat::Link:
        ASSERT_TRUE(QFile::link(root.path() + QStringLiteral("/elsewhere"), name));
        break;
    case Squat::OpenFolder:
        ASSERT_EQ(::mkdir(QFile::encodeName(name).constData(), 0777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0777), 0);
        break;
    case Squat::File:
        ASSERT_TRUE(QFile(name).open(QIODevice::WriteOnly));
        break;
    }
    Env runtime("XDG_RUNTIME_DIR", QByteArray());
    Env tmpdir("TMPDIR", QFile::encodeName(tmp));
    Env cache("XDG_CACHE_HOME", QFile::encodeName(root.path() + QStringLiteral("/cache")));

    const QString folder = SingleInstance::socketFolder();
    ASSERT_FALSE(folder.isEmpty());
    if (GetParam() != Squat::None) {
        EXPECT_EQ(folder, root.path() + QStringLiteral("/cache/nurevo"));
    }
    struct stat st = {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    SingleInstance first(data);
    ASSERT_TRUE(first.acquire());
    SingleInstance second(data);
    EXPECT_FALSE(second.acquire());
    QSignalSpy popup(&first, &SingleInstance::popupRequested);
    EXPECT_TRUE(second.wakeRunning(SingleInstance::Request::Popup));
    EXPECT_TRUE(popup.count() == 1 || popup.wait(3000));
}

// The start that only wakes, before any application object exists: it reaches
// a listening copy with the request it makes, and says so only then.
TEST(WakeListening, ReachesOnlyACopyThatListens)
{
    QTemporaryDir root;
    const QString runtimeFolder = root.path() + QStringLiteral("/runtime");
    const QString data = root.path() + QStringLiteral("/data");
    ASSERT_TRUE(QDir().mkpath(data) && QDir().mkpath(runtimeFolder));
    ASSERT_EQ(::chmod(QFile::encodeName(runtimeFolder).constData(), 0700), 0);
    Env runtime("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder));

    // None runs: the start goes on to run itself.
    EXPECT_FALSE(SingleInstance::wakeListening(data, SingleInstance::Request::Popup));

    {
        SingleInstance first(data);
        ASSERT_TRUE(first.acquire());
        QSignalSpy popup(&first, &SingleInstance::popupRequested);
        QSignalSpy show(&first, &SingleInstance::wakeRequested);
        EXPECT_TRUE(SingleInstance::wakeListening(data, SingleInstance::Request::Popup));
        EXPECT_TRUE(popup.wait(3000));
        EXPECT_TRUE(SingleInstance::wakeListening(data, SingleInstance::Request::Show));
        EXPECT_TRUE(show.wait(3000));
        EXPECT_EQ(popup.count(), 1);
        // Another folder's copy is not this one's.
        EXPECT_FALSE(SingleInstance::wakeListening(root.path(), SingleInstance::Request::Popup));
        // Ending, it listens no more.
        first.release();
        EXPECT_FALSE(SingleInstance::wakeListening(data, SingleInstance::Request::Popup));
    }

    // A killed copy leaves its socket behind, with nobody listening on it.
    const QByteArray path = QFile::encodeName(runtimeFolder + QLatin1Char('/') + SingleInstance::keyFor(data));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QFile::decodeName(path)));
    EXPECT_FALSE(SingleInstance::wakeListening(data, SingleInstance::Request::Popup));
}

std::string squatName(const ::testing::TestParamInfo<Squat>& info)
{
    switch (info.param) {
    case Squat::None:
        return "Free";
    case Squat::Link:
        return "Link";
    case Squat::OpenFolder:
        return "OpenFolder";
    case Squat::File:
        return "File";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Squats, SquattedTemporaryFolder,
                         ::testing::Values(Squat::None, Squat::Link, Squat::OpenFolder, Squat::File), squatName);

} // namespace
