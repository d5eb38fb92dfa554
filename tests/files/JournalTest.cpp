#include "files/Journal.h"

#include "Fakes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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

TEST(Journal, ASnapshotRestoresIntoAFreshSessionAsTheFilesWould)
{
    FakeSession before;
    fill(before.session);
    const QByteArray data = Journal::container(Journal::texts(before.session, settingsfile::Windows()));

    FakeSession after;
    ASSERT_TRUE(Journal::restore(data, after.session, settingsfile::Effects()));
    EXPECT_EQ(after.session.state.ButtonText[1], QStringLiteral("(^_^)"));
    EXPECT_EQ(after.session.state.ButtonText[40], QStringLiteral("二行の\r\n定型文😀"));
    EXPECT_EQ(after.session.history.items(), (QStringList{QStringLiteral("新しい"), QStringLiteral("古い")}));
    EXPECT_EQ(after.session.settings.Right_CHK, 1);
    EXPECT_EQ(after.session.state.RirekiMax, 20);
    EXPECT_EQ(after.session.alarm.Check1[2], 1);
    // What was restored snapshots to the same bytes: nothing is lost on the way.
    EXPECT_EQ(Journal::container(Journal::texts(after.session, settingsfile::Windows())), data);
}

TEST(Journal, ADamagedJournalAppliesNothing)
{
    FakeSession before;
    fill(before.session);
    const QByteArray data = Journal::container(Journal::texts(before.session, settingsfile::Windows()));
    for (const QByteArray& bad : {QByteArray(), QByteArray("junk"), data.left(data.size() / 2)}) {
        FakeSession after;
        EXPECT_FALSE(Journal::restore(bad, after.session, settingsfile::Effects()));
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
        EXPECT_EQ(written.readAll(), Journal::container(Journal::texts(session, settingsfile::Windows())));
    };
    expectSnapshot();
    session.state.ButtonText.set(3, QStringLiteral("定型文"));
    journal.writeNow();
    journal.waitForWrites();
    expectSnapshot();
}

TEST(Journal, WritesOnlyWhatChangedAndRemovesItsFile)
{
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    FakeSession f;
    Journal journal(f.session, [] { return settingsfile::Windows(); });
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
    QDir::setCurrent(old);
}

TEST(Journal, AWriteThatFailedIsMadeAgainWithTheSameContents)
{
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    FakeSession f;
    f.session.history.insert(0, QStringLiteral("kept"));
    Journal journal(f.session, [] { return settingsfile::Windows(); });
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
    QDir::setCurrent(old);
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
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        FakeSession f;
        Journal journal(f.session, [] { return settingsfile::Windows(); });
        journal.start();
        journal.writeNow();
        journal.waitForWrites();
        const QByteArray before = Journal::container(Journal::texts(f.session, settingsfile::Windows()));
        change(f.session);
        const QByteArray after = Journal::container(Journal::texts(f.session, settingsfile::Windows()));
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
        QDir::setCurrent(old);
    }
}

} // namespace
