#include "files/Journal.h"

#include "Fakes.h"
#include "files/HistoryFile.h"
#include "files/TextFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

void fill(Session& s)
{
    s.state.ButtonText.set(1, QStringLiteral("(^_^)"));
    s.state.ButtonText.set(40, QStringLiteral("二行の\r\n定型文😀"));
    s.settings.rireki_MAX = QStringLiteral("20");
    s.state.RirekiMax = 20;
    s.settings.Right_CHK = 1;
    s.alarm.Check1[2] = 1;
    // Set times: an empty one reads back as 12:00.
    for (int i = 1; i <= 5; ++i) {
        s.state.AlarmTime[i] = QStringLiteral("07:3%1:00").arg(i);
    }
    for (const char* t : {"古い", "新しい"}) {
        s.history.insert(0, QString::fromUtf8(t));
    }
}

// The journal's bytes for the session as it is now, made by the container writer.
QByteArray snapshot(const Session& s)
{
    return Journal::container(Journal::texts(storedModels(s), settingsfile::Windows()));
}

// A journal over a session of its own, in a fresh current folder; the folder
// before it is current again at the end.
struct JournalInFolder
{
    JournalInFolder() { QDir::setCurrent(dir.path()); }
    ~JournalInFolder() { QDir::setCurrent(old); }

    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    FakeSession f;
    Journal journal{storedModels(f.session), [] { return settingsfile::Windows(); }};
};

TEST(Journal, ASnapshotRestoresIntoAFreshSessionAsTheFilesWould)
{
    FakeSession before;
    fill(before.session);
    const QByteArray data = snapshot(before.session);

    FakeSession after;
    ASSERT_TRUE(Journal::restore(data, storedModels(after.session), settingsfile::Effects()));
    EXPECT_EQ(after.session.state.ButtonText[1], QStringLiteral("(^_^)"));
    EXPECT_EQ(after.session.state.ButtonText[40], QStringLiteral("二行の\r\n定型文😀"));
    EXPECT_EQ(after.session.history.items(), (QStringList{QStringLiteral("新しい"), QStringLiteral("古い")}));
    EXPECT_EQ(after.session.settings.Right_CHK, 1);
    EXPECT_EQ(after.session.state.RirekiMax, 20);
    EXPECT_EQ(after.session.alarm.Check1[2], 1);
    // What was restored snapshots to the same bytes: nothing is lost on the way.
    EXPECT_EQ(snapshot(after.session), data);
}

TEST(Journal, ADamagedJournalAppliesNothing)
{
    FakeSession before;
    fill(before.session);
    const QByteArray data = snapshot(before.session);
    for (const QByteArray& bad : {QByteArray(), QByteArray("junk"), data.left(data.size() / 2)}) {
        FakeSession after;
        EXPECT_FALSE(Journal::restore(bad, storedModels(after.session), settingsfile::Effects()));
        EXPECT_TRUE(after.session.history.isEmpty());
        EXPECT_TRUE(after.session.state.ButtonText[1].isEmpty());
    }
}

// The file holds what the session snapshots to, also after a snippet changed
// while the history did not.
void expectJournalOf(Session& session, Journal& journal)
{
    auto expectSnapshot = [&session] {
        QFile written(Journal::fileName());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), snapshot(session));
    };
    expectSnapshot();
    session.state.ButtonText.set(3, QStringLiteral("定型文"));
    journal.writeNow();
    journal.waitForWrites();
    expectSnapshot();
}

TEST(Journal, WritesOnlyWhatChangedAndRemovesItsFile)
{
    JournalInFolder folder;
    FakeSession& f = folder.f;
    Journal& journal = folder.journal;
    journal.start();
    journal.writeNow();
    journal.waitForWrites();
    ASSERT_TRUE(QFile::exists(Journal::fileName()));
    QFile::remove(Journal::fileName());
    // Unchanged contents are not written again.
    journal.writeNow();
    journal.waitForWrites();
    EXPECT_FALSE(QFile::exists(Journal::fileName()));
    f.session.history.insert(0, QStringLiteral("new"));
    journal.writeNow();
    journal.waitForWrites();
    expectJournalOf(f.session, journal);
    journal.remove();
    EXPECT_FALSE(QFile::exists(Journal::fileName()));
}

TEST(Journal, AWriteThatFailedIsMadeAgainWithTheSameContents)
{
    JournalInFolder folder;
    FakeSession& f = folder.f;
    Journal& journal = folder.journal;
    f.session.history.insert(0, QStringLiteral("kept"));
    journal.start();
    // A folder in the journal's place: the write cannot succeed.
    ASSERT_TRUE(QDir().mkdir(Journal::fileName()));
    testing::internal::CaptureStderr();
    journal.writeNow();
    journal.waitForWrites();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(QDir().rmdir(Journal::fileName()));
    journal.writeNow();
    journal.waitForWrites();
    expectJournalOf(f.session, journal);
    journal.remove();
}

// Each model says when it changed, and the journal is written about a second
// later with no input event in between.
TEST(Journal, FollowsEachModelsChanges)
{
    const std::pair<const char*, std::function<void(Session&)>> changes[] = {
        {"snippet", [](Session& s) { s.state.ButtonText.set(7, QStringLiteral("新しい定型文")); }},
        {"option", [](Session& s) {
             s.settings.W_temae_CHK = 1;
             s.settings.markChanged();
         }},
        {"alarm", [](Session& s) {
             s.alarm.wav_NAME = QStringLiteral("/sounds/鐘.wav");
             s.alarm.markChanged();
         }},
        {"history", [](Session& s) { s.history.insert(0, QStringLiteral("新しい履歴")); }},
    };
    for (const auto& [name, change] : changes) {
        JournalInFolder folder;
        FakeSession& f = folder.f;
        Journal& journal = folder.journal;
        journal.start();
        journal.writeNow();
        journal.waitForWrites();
        const QByteArray before = snapshot(f.session);
        change(f.session);
        const QByteArray after = snapshot(f.session);
        EXPECT_NE(after, before) << name;
        QElapsedTimer waited;
        waited.start();
        QByteArray written;
        while (written != after && waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            journal.waitForWrites();
            QFile file(Journal::fileName());
            written = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }
        EXPECT_EQ(written, after) << name;
        journal.remove();
    }
}

// A data folder with a journal of `fill`'s contents, and data files of an older run.
class Recover : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    FakeSession before;
    QByteArray journal;

    void SetUp() override
    {
        put(QStringLiteral("nurevo_KAKO.txt"), textfile::encodeFile(historyfile::format({QStringLiteral("older")})));
        fill(before.session);
        journal = snapshot(before.session);
        put(Journal::fileName(), journal);
        age(QStringLiteral("nurevo_KAKO.txt"), -60);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    void put(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray contents(const QString& name) const
    {
        QFile f(path(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Moves a file's time by `seconds` from the journal's.
    void age(const QString& name, int seconds)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QDateTime at = QFileInfo(path(Journal::fileName())).lastModified().addSecs(seconds);
        ASSERT_TRUE(f.setFileTime(at, QFileDevice::FileModificationTime));
    }
    QStringList asides() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("nurevo_journal_*.dat")}, QDir::Files);
    }
    Journal::Recovery recover(Session& into, const QStringList& unreadable = QStringList())
    {
        return Journal::recover(dir.path(), storedModels(into), settingsfile::Effects(), unreadable);
    }
};

TEST_F(Recover, ANewerJournalIsRestoredAndWrittenToTheFilesAtOnce)
{
    FakeSession after;
    const Journal::Recovery r = recover(after.session);
    EXPECT_EQ(r.outcome, Journal::Recovery::Restored);
    EXPECT_EQ(after.session.history.items(), before.session.history.items());
    // Whatever ends this run (even without saving), the recovered data is in the files.
    const std::optional<Journal::Parts> parts = Journal::parse(journal);
    ASSERT_TRUE(parts);
    EXPECT_EQ(contents(QStringLiteral("nurevo_BUTTON.txt")), (*parts)[0]);
    EXPECT_EQ(contents(QStringLiteral("nurevo_SET.ini")), (*parts)[1]);
    EXPECT_EQ(contents(QStringLiteral("nurevo_KAKO.txt")), (*parts)[2]);
    EXPECT_FALSE(QFile::exists(path(Journal::fileName())));
    EXPECT_TRUE(asides().isEmpty());
}

TEST_F(Recover, AJournalOlderThanAnyDataFileIsKeptAsideAndNotRestored)
{
    // A later exit saved that file (the journal's last write had failed), or it came
    // back from a backup: the file is newer, and it wins.
    for (const QString& name : {QStringLiteral("nurevo_BUTTON.txt"), QStringLiteral("nurevo_SET.ini"),
                                QStringLiteral("nurevo_KAKO.txt")}) {
        SetUp();
        put(name, "saved later\r\n");
        age(name, +5);
        FakeSession after;
        const Journal::Recovery r = recover(after.session);
        EXPECT_EQ(r.outcome, Journal::Recovery::SetAsideOlder) << name.toStdString();
        EXPECT_TRUE(after.session.history.isEmpty());
        EXPECT_EQ(contents(name), QByteArray("saved later\r\n"));
        EXPECT_FALSE(QFile::exists(path(Journal::fileName())));
        ASSERT_TRUE(asides().contains(r.keptAs)) << r.keptAs.toStdString();
        EXPECT_EQ(contents(r.keptAs), journal);
        QFile::remove(path(r.keptAs));
        QFile::remove(path(name));
    }
}

TEST_F(Recover, ADamagedJournalIsKeptAside)
{
    put(Journal::fileName(), journal.left(journal.size() / 2));
    FakeSession after;
    const Journal::Recovery r = recover(after.session);
    EXPECT_EQ(r.outcome, Journal::Recovery::SetAsideDamaged);
    EXPECT_EQ(contents(r.keptAs), journal.left(journal.size() / 2));
    EXPECT_FALSE(QFile::exists(path(Journal::fileName())));
}

TEST_F(Recover, AFileThatCouldNotBeReadIsNotReplacedAndTheJournalIsKept)
{
    FakeSession after;
    const Journal::Recovery r = recover(after.session, {QStringLiteral("nurevo_KAKO.txt")});
    EXPECT_EQ(r.outcome, Journal::Recovery::RestoredKept);
    EXPECT_EQ(contents(QStringLiteral("nurevo_KAKO.txt")),
              textfile::encodeFile(historyfile::format({QStringLiteral("older")})));
    EXPECT_EQ(contents(r.keptAs), journal);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("nurevo_BUTTON.txt"))));
}

TEST(Journal, StreamedAsTheContainerIsMade)
{
    FakeSession f;
    fill(f.session);
    f.session.history.insert(0, QString(3 << 20, QChar(0x3042)));
    const Journal::Texts texts = Journal::texts(storedModels(f.session), settingsfile::Windows());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(Journal::write(out, texts[0], texts[1], f.session.history.items()));
    EXPECT_EQ(out.data(), Journal::container(texts));
    // An older journal, its lengths without leading zeros, still reads.
    const std::optional<Journal::Parts> parts = Journal::parse(out.data());
    ASSERT_TRUE(parts);
    QByteArray old = "NUREVO-JOURNAL 1\n";
    for (int i = 0; i < 3; ++i) {
        const char* names[] = {"nurevo_BUTTON.txt", "nurevo_SET.ini", "nurevo_KAKO.txt"};
        old += QByteArray(names[i]) + '\n' + QByteArray::number((*parts)[size_t(i)].size()) + '\n' + (*parts)[size_t(i)];
    }
    EXPECT_EQ(Journal::parse(old), parts);
}

} // namespace
