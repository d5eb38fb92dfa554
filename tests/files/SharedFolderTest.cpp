/*
 * Checks which history file a machine uses when several may share one data folder. The choice
 * depends on the user's word, on locks and journals of other machines, and on whether this machine
 * already has a history of its own. The first test covers the choice and the copy that comes with
 * it, the second carries it through a load and a save, and the last covers storing the user's
 * word.
 */
#include "files/SharedFolder.h"

#include "Fakes.h"
#include "FileFixtures.h"
#include "HistoryText.h"
#include "app/Models.h"
#include "files/DataFiles.h"
#include "files/ExtraFile.h"
#include "files/HistoryFile.h"
#include "files/Journal.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using fixtures::contents;

// Which history file a machine uses, by what the folder holds and what the user said.
TEST(SharedFolder, EachMachineKeepsItsOwnHistoryOnceTheFolderIsShared)
{
    // Two different texts, so that the bytes in a file tell which history it came from.
    const QByteArray common = textfile::encodeFile(fixtures::historyText({QStringLiteral("共通の履歴")}));
    const QByteArray own = textfile::encodeFile(fixtures::historyText({QStringLiteral("このマシンの履歴")}));
    // Asked from the code under test, because the name depends on the machine the test runs on.
    const QString ownName = sharedfolder::ownHistoryName();
    const struct
    {
        const char* name;
        bool sharedByUser;
        std::function<void(const QDir&)> put;
        bool usesOwn;
        // What the own file must hold after the choice: the common text if it was just made, its
        // earlier text if it existed before. Not looked at when the common file is used.
        QByteArray ownHolds;
    } cases[] = {
        {"a folder of one machine", false, [](const QDir&) {}, false, {}},
        {"only this machine's lock and journal", false,
         [](const QDir& d) {
             // These names come from the program's own functions, so they are this machine's and
             // must not count as a sign of sharing.
             fixtures::put(d.filePath(SingleInstance::lockName()), "1\nnurevo\nhere\n");
             fixtures::put(d.filePath(Journal::fileName()), QByteArray());
         },
         false, {}},
        {"the user said it is shared", true, [](const QDir&) {}, true, common},
        {"another machine's lock", false,
         [](const QDir& d) { fixtures::put(d.filePath(QStringLiteral("nurevo_elsewhere.lock")), "1\nnurevo\nelsewhere\n"); },
         true, common},
        {"another machine's journal", false,
         [](const QDir& d) { fixtures::put(d.filePath(QStringLiteral("nurevo_elsewhere_journal.dat")), QByteArray()); },
         true, common},
        {"another machine's lock, named in capitals", false,
         [](const QDir& d) { fixtures::put(d.filePath(QStringLiteral("NUREVO_ELSEWHERE.LOCK")), "1\nnurevo\nelsewhere\n"); },
         true, common},
        {"only names that look like a lock or a journal", false,
         [](const QDir& d) {
             // Each name misses the pattern in one way: no machine part, something after the
             // ending, or something before the start.
             for (const char* name : {"nurevo.lock", "nurevo_elsewhere.lock.bak", "old_nurevo_elsewhere.lock",
                                      "nurevo_journal.dat", "nurevo_elsewhere_journal.dat~"}) {
                 fixtures::put(d.filePath(QString::fromLatin1(name)), QByteArray());
             }
         },
         false, {}},
        {"this machine's own history from before, the other machine gone", false,
         [&](const QDir& d) { fixtures::put(d.filePath(ownName), own); }, true, own},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QDir d(dir.path());
        ASSERT_TRUE(fixtures::put(d.filePath(historyfile::FileName), common));
        c.put(d);
        // More than a lookup: when the folder counts as shared and no own history exists yet, the
        // call also makes one from the common file.
        const QString chosen = sharedfolder::historyName(dir.path(), c.sharedByUser);
        EXPECT_EQ(chosen, c.usesOwn ? ownName : historyfile::FileName) << c.name;
        EXPECT_EQ(contents(d.filePath(historyfile::FileName)), common) << c.name;
        if (c.usesOwn) {
            EXPECT_EQ(contents(d.filePath(ownName)), c.ownHolds) << c.name;
        } else {
            // Without sharing, the call must leave no own file behind, since one found later would
            // by itself select the own history.
            EXPECT_FALSE(QFile::exists(d.filePath(ownName))) << c.name;
        }
    }
}

// A run in a shared folder reads and writes its own history; the usual file stays as it was.
TEST(SharedFolder, ARunInASharedFolderWritesOnlyItsOwnHistory)
{
    QTemporaryDir dir;
    // The current folder and the history name in use both belong to the whole process, and the
    // files here are opened by relative name. Both are put back at the end, or later tests would
    // work in a removed folder.
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QByteArray common = textfile::encodeFile(fixtures::historyText({QStringLiteral("共通の履歴")}));
    ASSERT_TRUE(fixtures::put(historyfile::FileName, common));
    historyfile::useName(sharedfolder::historyName(dir.path(), true));
    FakeSession f;
    // The limit is set by hand as text and as number, as the folder holds no settings file to read
    // it from.
    f.session.settings.rireki_MAX = QStringLiteral("50");
    f.session.state.RirekiMax = 50;
    EXPECT_TRUE(datafiles::loadAll(storedModels(f.session), settingsfile::Effects()).isEmpty());
    // The entry comes from the own file, which was made as a copy of the common one.
    EXPECT_EQ(compacttext::toStrings(f.session.history.items()), QStringList{QStringLiteral("共通の履歴")});
    f.session.history.insert(0, QStringLiteral("このマシンで写した"));
    EXPECT_TRUE(datafiles::saveAll(storedModels(f.session), settingsfile::Windows()).isEmpty());
    EXPECT_EQ(contents(historyfile::FileName), common);
    // Looks for the new entry as CP932 bytes, the encoding a text is saved in when all its
    // characters fit.
    EXPECT_TRUE(contents(sharedfolder::ownHistoryName()).contains(fixtures::cp932(QStringLiteral("このマシンで写した"))));
    historyfile::useName(historyfile::FileName);
    QDir::setCurrent(old);
}

TEST(SharedFolder, TheUsersWordIsKeptInTheExtraFile)
{
    ExtraSettings s;
    EXPECT_FALSE(s.sharedFolder);
    s.sharedFolder = true;
    EXPECT_TRUE(extrafile::parse(extrafile::format(s)).sharedFolder);
    // A value the parser does not take as true, such as "yes", leaves the folder unshared.
    EXPECT_FALSE(extrafile::parse(QStringLiteral("[Nurevo拡張設定]\r\nSharedFolder=yes\r\n")).sharedFolder);
}
