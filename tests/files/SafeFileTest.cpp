/*
 * Runs safefile's write, read and clean-up calls against real files in temporary folders. Each
 * test plants files, links or special files, makes the call, then checks the result from outside
 * through content, mode, type and folder listing. The parameterised tests run under two umasks,
 * and since the umask belongs to the whole process, a guard object puts the old one back. A killed
 * save is staged in a forked child whose leftovers the parent then inspects. Checks that need a
 * file owned by another user run only as root.
 */
#include "files/SafeFile.h"

#include "FileSizeCap.h"
#include "files/Journal.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives an empty array, so a comparison with expected text still
// fails.
QByteArray contents(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The mode is set by chmod after closing, because a mode given at creation would be cut by the
// umask: 0664 under 022 would become 0644. A failed ASSERT here returns from this helper only; the
// calling test goes on.
void put(const QString& path, const QByteArray& bytes, int mode = 0644)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

class Umask
{
public:
    explicit Umask(mode_t mask)
        : m_old(::umask(mask))
    {
    }
    // Runs also when an ASSERT leaves the test early, so later tests do not inherit the mask.
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// The parameter is the umask to run under. Each test gets its own folder, which goes away with the
// fixture.
class SafeFileTest : public ::testing::TestWithParam<int>
{
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

} // namespace

TEST_P(SafeFileTest, NewFilesArePrivateExistingOnesKeepTheirMode)
{
    Umask mask{mode_t(GetParam())};
    ASSERT_TRUE(safefile::write(path("new.txt"), "data"));
    // An ordinary creation with 0666 would give 0644 under 022 and 0664 under 002, so 0600 shows
    // that the mode does not come from the umask.
    EXPECT_EQ(safefile::modeOf(path("new.txt")), 0600);
    EXPECT_EQ(contents(path("new.txt")), QByteArray("data"));

    put(path("shared.txt"), "old", 0644);
    ASSERT_TRUE(safefile::write(path("shared.txt"), "new"));
    EXPECT_EQ(safefile::modeOf(path("shared.txt")), 0644);
}

TEST_P(SafeFileTest, TheJournalIsPrivateOrAsStrictAsTheHistory)
{
    Umask mask{mode_t(GetParam())};
    // The expected modes fit the history's mode cut down to the owner's read and write bits: 0644
    // gives 0600, 0400 stays 0400, and a missing history gives 0600.
    EXPECT_EQ(Journal::modeFor(path("nurevo_KAKO.txt")), 0600);
    put(path("nurevo_KAKO.txt"), "h", 0644);
    EXPECT_EQ(Journal::modeFor(path("nurevo_KAKO.txt")), 0600);
    put(path("nurevo_KAKO.txt"), "h", 0400);
    EXPECT_EQ(Journal::modeFor(path("nurevo_KAKO.txt")), 0400);

    // An old journal of a looser mode is tightened at its next write.
    put(path("journal"), "old", 0664);
    // The explicit modes matter: a write without them leaves an existing 0644 file at 0644, as the
    // test above shows.
    ASSERT_TRUE(safefile::write(path("journal"), "new", {0600, 0600}));
    EXPECT_EQ(safefile::modeOf(path("journal")), 0600);
}

INSTANTIATE_TEST_SUITE_P(Umask, SafeFileTest, ::testing::Values(022, 002),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Builds the octal digits by hand: 022 is 18, and 18 / 8 = 2 with
                             // remainder 2 gives "umask_022". This holds for two-digit masks, and
                             // the name keeps to the letters, digits and underscores that gtest
                             // accepts.
                             return "umask_0" + std::to_string(info.param / 8) + std::to_string(info.param % 8);
                         });

TEST(SafeFile, AnotherUsersLinkIsNotWrittenThrough)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("theirs.txt"));
    const QString link = dir.filePath(QStringLiteral("nurevo_KAKO.txt"));
    // The target is writable by everybody, so its mode cannot be what refuses the later write.
    put(target, "planted", 0666);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    // The user's own link is theirs to make: written through, and still a link.
    ASSERT_TRUE(safefile::write(link, "mine"));
    EXPECT_EQ(contents(target), QByteArray("mine"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // Giving a link to another user takes root. The skip comes after the checks on the user's own
    // link, so those run for everyone.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "planting another user's link needs root";
    }
    // lchown changes the link itself, where chown would follow it and change the target's owner
    // instead.
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
    QString error;
    EXPECT_FALSE(safefile::write(link, "secret history", safefile::Private, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(contents(target), QByteArray("mine"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// What a save killed before its rename leaves is ours to remove at the next start;
// nothing else in the folder is, whatever it looks like.
TEST(SafeFile, OnlyTheTemporaryFilesOfAKilledSaveAreRemoved)
{
    QTemporaryDir dir;
    const QString history = dir.filePath(QStringLiteral("nurevo_KAKO.txt"));
    put(history, "old", 0600);
    // A save that dies once its temporary file is whole, as a kill would end it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set in the child alone, so the parent's later calls run without the hook. The child
        // leaves through _exit on both paths: a normal return would run the QTemporaryDir
        // destructor and delete the folder the parent is about to inspect.
        safefile::setStepHook([](const char* step) {
            if (std::strcmp(step, "synced") == 0) {
                ::_exit(0);
            }
        });
        safefile::write(history, "new");
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Status 0 comes from the hook; status 1 would mean that the write returned without reaching
    // the "synced" step.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Hidden is needed because the temporary names start with a dot.
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList leftover = QDir(dir.path()).entryList({QStringLiteral(".nurevo_KAKO.txt.*")}, all);
    ASSERT_EQ(leftover.size(), 1);

    // Each name after the first misses the temporary pattern in one way: five characters at the
    // end, seven, a further suffix, a hyphen among the six, a base name not passed to the
    // clean-up, and no leading dot.
    const QStringList kept = {
        QStringLiteral("nurevo_KAKO.txt"),
        QStringLiteral(".nurevo_KAKO.txt.Ab12C"),
        QStringLiteral(".nurevo_KAKO.txt.Ab12Cde"),
        QStringLiteral(".nurevo_KAKO.txt.Ab12Cd.bak"),
        QStringLiteral(".nurevo_KAKO.txt.Ab-2Cd"),
        QStringLiteral(".notes.txt.Ab12Cd"),
        QStringLiteral("nurevo_KAKO.txt.Ab12Cd"),
    };
    // Skips the history itself, whose "old" is checked at the end.
    for (const QString& name : kept.mid(1)) {
        put(dir.filePath(name), "someone's", 0600);
    }
    // Matches in full, with a dot, a listed name and six letters or digits, so it must go although
    // no save of this test made it.
    put(dir.filePath(QStringLiteral(".nurevo_SET.ini.ZZ9zz9")), "settings", 0644);
    // A link by the name is not followed, nor removed; a folder by it is left alone.
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    put(target, "target", 0600);
    const QString link = QStringLiteral(".nurevo_BUTTON.txt.Link01");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(dir.filePath(link)).constData()), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".nurevo_SET.ini.Fold01")));
    QStringList expectKept = kept;
    expectKept << link << QStringLiteral(".nurevo_SET.ini.Fold01") << QStringLiteral("target.txt");
    // Here the name matches too, so the owner alone is what spares the file.
    if (::geteuid() == 0) {
        const QString theirs = QStringLiteral(".nurevo_BUTTON.txt.Their1");
        put(dir.filePath(theirs), "theirs", 0600);
        ASSERT_EQ(::chown(QFile::encodeName(dir.filePath(theirs)).constData(), 65534, 65534), 0);
        expectKept << theirs;
    }

    QStringList removed = safefile::removeLeftovers(
        dir.path(), {QStringLiteral("nurevo_BUTTON.txt"), QStringLiteral("nurevo_SET.ini"), QStringLiteral("nurevo_KAKO.txt")});
    removed.sort();
    QStringList expectRemoved = leftover;
    expectRemoved << QStringLiteral(".nurevo_SET.ini.ZZ9zz9");
    expectRemoved.sort();
    EXPECT_EQ(removed, expectRemoved);
    // Lists the folder itself, so that the returned names are checked against what is really gone.
    QStringList left = QDir(dir.path()).entryList(all);
    left.sort();
    expectKept.sort();
    EXPECT_EQ(left, expectKept);
    EXPECT_EQ(contents(history), QByteArray("old"));
    EXPECT_EQ(contents(target), QByteArray("target"));
}

TEST(SafeFile, AnythingButARegularFileIsRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString device = dir.filePath(QStringLiteral("device"));
    // The link is the user's own and would be written through, so the refusal must come from the
    // device it leads to.
    ASSERT_EQ(::symlink("/dev/null", QFile::encodeName(device).constData()), 0);

    // Nothing waits for a writer that never comes: a FIFO used to hang start-up.
    for (const QString& p : {fifo, folder, device}) {
        QByteArray bytes;
        EXPECT_EQ(safefile::readAll(p, &bytes), safefile::Read::Failed) << p.toStdString();
        EXPECT_FALSE(safefile::write(p, "data")) << p.toStdString();
    }
    // lstat looks at the name itself without opening it. A write that replaced the FIFO by a
    // rename would show up here as a regular file.
    struct stat st = {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(folder).isDir());

    QByteArray bytes;
    // A missing file has its own result, so a caller can tell a first start from a file it could
    // not read.
    EXPECT_EQ(safefile::readAll(dir.filePath(QStringLiteral("none")), &bytes), safefile::Read::Missing);
}

TEST(SafeFile, AFailedFinalFlushIsAFailure)
{
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("out.txt"));
    put(p, "old", 0600);
    {
        // Less than Qt's write buffer: the only write to the disk is the last flush.
        FileSizeCap cap(100);
        QString error;
        EXPECT_FALSE(safefile::write(p, QByteArray(5000, 'x'), safefile::Private, &error));
        EXPECT_FALSE(error.isEmpty());
        // A new file that could not be written leaves nothing behind.
        EXPECT_FALSE(safefile::write(dir.filePath(QStringLiteral("new.txt")), QByteArray(5000, 'x')));
    }
    // Read after the capped block has ended; the failed save must leave the earlier content whole.
    EXPECT_EQ(contents(p), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new.txt"))));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.txt")});
}
