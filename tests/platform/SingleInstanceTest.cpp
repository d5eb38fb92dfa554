#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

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

// A caller on the wake-up socket that sends `pieces` one after another, keeps the
// line open `holdMs` longer, and hangs up; `beforeHangUp` runs just before that.
void call(const QString& path, const std::vector<QByteArray>& pieces, int holdMs,
          const std::function<void()>& beforeHangUp)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    for (const QByteArray& piece : pieces) {
        ASSERT_EQ(::send(fd, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL), piece.size());
        // Each piece arrives on its own.
        QTest::qWait(20);
    }
    QTest::qWait(holdMs);
    beforeHangUp();
    ::close(fd);
}

// What a second start, or any other caller, may say on the socket, and what the
// running copy makes of it.
TEST(SingleInstance, AnswersEachCallerOnce)
{
    QTemporaryDir root;
    const QString runtimeFolder = root.path() + QStringLiteral("/runtime");
    ASSERT_TRUE(QDir().mkpath(runtimeFolder));
    ASSERT_EQ(::chmod(QFile::encodeName(runtimeFolder).constData(), 0700), 0);
    Env runtime("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder));
    SingleInstance first(root.path());
    ASSERT_TRUE(first.acquire());
    const QString path = runtimeFolder + QLatin1Char('/') + SingleInstance::keyFor(root.path());
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);

    const struct
    {
        const char* what;
        std::vector<QByteArray> pieces;
        int holdMs;
        // Answered while the line is still open, and once it is closed.
        int popupsBeforeHangUp;
        int shows;
        int popups;
    } cases[] = {
        {"show", {"show\n"}, 0, 0, 1, 0},
        {"popup", {"popup\n"}, 0, 0, 0, 1},
        {"popup in pieces", {"po", "pu", "p\n"}, 0, 0, 0, 1},
        {"a whole line is answered at once", {"popup\n"}, 300, 1, 0, 1},
        {"no line end before hanging up", {"popup"}, 0, 0, 0, 1},
        {"nothing (an older copy)", {}, 0, 0, 1, 0},
        // The running copy stops waiting for the rest by itself.
        {"half a line left open", {"pop"}, 2300, 0, 0, 0},
        {"something else", {"quit\n"}, 0, 0, 0, 0},
        {"a second line is not another request", {"popup\nshow\n"}, 0, 0, 0, 1},
        {"too long to be a request", {QByteArray(200, 'p')}, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QSignalSpy shows(&first, &SingleInstance::wakeRequested);
        QSignalSpy popups(&first, &SingleInstance::popupRequested);
        int popupsBeforeHangUp = -1;
        call(path, c.pieces, c.holdMs, [&] { popupsBeforeHangUp = int(popups.count()); });
        // Long enough for a caller to be answered, and for a second answer to show.
        QTest::qWait(200);
        if (c.holdMs > 0) {
            EXPECT_EQ(popupsBeforeHangUp, c.popupsBeforeHangUp);
        }
        EXPECT_EQ(shows.count(), c.shows);
        EXPECT_EQ(popups.count(), c.popups);
    }

    // A second start gets through the same way.
    QSignalSpy popups(&first, &SingleInstance::popupRequested);
    SingleInstance second(root.path());
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(second.wakeRunning(SingleInstance::Request::Popup));
    EXPECT_TRUE(popups.count() == 1 || popups.wait(3000));

    // Ended, it leaves no socket behind, and a start after it is the running one.
    first.release();
    EXPECT_NE(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_FALSE(second.wakeRunning());
    SingleInstance third(root.path());
    EXPECT_TRUE(third.acquire());
}

} // namespace
