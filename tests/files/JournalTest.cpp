/*
 * Checks the journal that carries a run's unsaved changes over to the next start. A ProgramRun
 * plays one run of the program: start() loads the data files, opens the journal and replays what
 * an earlier run left, and the change methods then edit the models and record the edits. A run
 * that goes out of scope without save() or remove() stands for a killed one, and the next
 * ProgramRun in the same folder has to recover it. The runs meet only through the files in the
 * current folder, so tests call waitForWrites() before they look there and remove() when the next
 * run must find no journal.
 */
#include "files/Journal.h"

#include "Fakes.h"
#include "FileFixtures.h"
#include "HistoryText.h"
#include "app/Models.h"
#include "files/DataFiles.h"
#include "files/FileIdentity.h"
#include "files/HistoryFile.h"
#include "files/PaletteFile.h"
#include "files/SafeFile.h"
#include "files/TextFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using fixtures::contents;

// ASSERT leaves only this helper, so after a failed write the calling test is marked as failed but
// still goes on.
void put(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(fixtures::put(path, bytes));
}

// A missing file counts as 0, so the journal and its write-ahead log can be added up whether or
// not the log exists.
qint64 sizeOf(const QString& path)
{
    return QFileInfo(path).exists() ? QFileInfo(path).size() : 0;
}

// One run of the program over the data files in the current folder: reads them as
// start-up does, opens the journal, and records changes.
struct ProgramRun
{
    // Declared before the journal, which is given the models of this session: members are built in
    // this order and destroyed in reverse, so the session is there for as long as the journal is.
    FakeSession f;
    Journal journal{storedModels(f.session), [] { return settingsfile::Windows(); }};
    QStringList unread;

    /** With `history`, the history file's identity is the one given, maybe still computed. */
    Journal::Recovery start(const LaterIdentity& history = LaterIdentity())
    {
        // What a saved settings file gives the history reader.
        f.session.settings.rireki_MAX = QStringLiteral("50");
        f.session.state.RirekiMax = 50;
        Journal::Identities read;
        for (int part = 0; part < Journal::Parts; ++part) {
            // With a valid `history` its slot keeps the default value, and open() gets the
            // identity through its last argument instead.
            if (part != Journal::HistoryPart || !history.valid()) {
                fileidentity::of(Journal::partName(part), &read[size_t(part)]);
            }
        }
        // Loading comes before open(), because a journal left behind is replayed onto the models
        // as they were read from the files.
        unread = datafiles::loadAll(storedModels(f.session), settingsfile::Effects());
        const Journal::Recovery r = journal.open(QDir::currentPath(), read, unread, settingsfile::Effects(), history);
        journal.start();
        return r;
    }
    // What a user does in a run: a snippet, an option, two copies; recorded now.
    void changeAndRecord()
    {
        // The three edits touch all three data files: the palette, the settings and the history.
        // W_temae_CHK is assigned directly, so markChanged() has to follow it, while set() and
        // insert() go through the models' own methods.
        f.session.state.ButtonText.set(7, QStringLiteral("新しい定型文"));
        f.session.settings.W_temae_CHK = 1;
        f.session.settings.markChanged();
        f.session.history.insert(0, QStringLiteral("落ちる前の一"));
        f.session.history.insert(0, QStringLiteral("落ちる前の二"));
        journal.writeNow();
    }
    // Returns once the records are written, so a run may end right after it. Where the history's
    // hash is still open, tests call changeAndRecord() alone and wait later or not at all.
    void change()
    {
        changeAndRecord();
        journal.waitForWrites();
    }
    // Looks only for the changes themselves, not for the order of the history or for what else is
    // in it, so it holds whether they came from the journal or from saved files.
    bool holdsTheChanges() const
    {
        return f.session.state.ButtonText.at(7) == QStringLiteral("新しい定型文") && f.session.settings.W_temae_CHK == 1
            && f.session.history.items().contains(QStringLiteral("落ちる前の一"))
            && f.session.history.items().contains(QStringLiteral("落ちる前の二"));
    }
};

// A data folder, current for the test, with the files a finished run left.
class JournalFolder : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString old = QDir::currentPath();
    void SetUp() override
    {
        // The data files and the journal are named without a folder, so the current folder decides
        // where they land. TearDown() goes back to the old one before `dir` is destroyed and its
        // folder deleted.
        QDir::setCurrent(dir.path());
        // Only the history file exists at first. The palette and the settings file are missing
        // until a save or a recovery makes them.
        put(historyfile::FileName, textfile::encodeFile(fixtures::historyText({QStringLiteral("前の回の履歴")})));
    }
    void TearDown() override { QDir::setCurrent(old); }
    // Journals that were put aside, not the live one: tests expect this list to be empty while a
    // journal is open.
    QStringList asides() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("nurevo_journal_*.dat")}, QDir::Files);
    }
    // A run that made its changes and was then ended by a kill: the journal stays.
    void killedRun()
    {
        // Neither save() nor remove() is called before `run` goes out of scope, so the data files
        // lack the changes and only the journal holds them.
        ProgramRun run;
        run.start();
        run.change();
    }
};

TEST(HistoryChanges, EachEditIsRecordedAsItselfAndReplaysToTheSameList)
{
    // Every old entry is over 100,000 characters long, so a record that carried even one of them
    // along would break the limits of 0 to 6 characters set below.
    const QString big(100000, QLatin1Char('x'));
    auto list = [&](std::initializer_list<const char*> names) {
        CompactTexts out;
        for (const char* n : names) {
            out.append(QString::fromLatin1(n) + big);
        }
        return out;
    };
    const CompactTexts five = list({"a", "b", "c", "d", "e"});
    CompactTexts top = five;
    top.insert(0, QStringLiteral("new"));
    CompactTexts topAtLimit = top;
    topAtLimit.removeLast();
    CompactTexts moved = five;
    moved.move(3, 0);
    CompactTexts movedDown = five;
    movedDown.move(1, 4);
    CompactTexts removed = five;
    removed.removeAt(2);
    CompactTexts edited = five;
    edited[2] = QStringLiteral("edited");
    CompactTexts truncated = five.mid(0, 2);
    CompactTexts twoOnTop = five;
    twoOnTop.insert(0, QStringLiteral("two"));
    twoOnTop.insert(0, QStringLiteral("one"));
    // From a b c d e this gives one, two, a, b, c. The limits allow two inserts with 3 characters
    // each, 6 in all, and a single removal that takes d and e together.
    twoOnTop = twoOnTop.mid(0, 5);
    const struct
    {
        const char* name;
        CompactTexts after;
        // The most text a record may carry: the change's own, never the history's.
        qsizetype maxText;
        // Upper bounds, not exact counts: fewer records would pass as well, as long as the replay
        // gives the same list.
        size_t maxRecords;
    } cases[] = {
        {"unchanged", five, 0, 0},
        {"a copy on top", top, 3, 1},
        {"a copy on top of a full history", topAtLimit, 3, 2},
        {"two copies on top of a full history", twoOnTop, 6, 3},
        {"an entry moved to the top", moved, 0, 1},
        {"an entry moved down", movedDown, 0, 1},
        {"an entry removed", removed, 0, 1},
        {"an entry edited", edited, 6, 1},
        {"the oldest cut off", truncated, 0, 1},
        {"everything removed", CompactTexts(), 0, 1},
        {"a first copy", list({"a"}), big.size() + 1, 1},
    };
    for (const auto& c : cases) {
        // The last case is the only one that starts from an empty list, and it is picked by its
        // name. Renaming it in the table without changing it here would compare it against the
        // five entries.
        const CompactTexts before = QStringLiteral("a first copy") == QLatin1String(c.name) ? CompactTexts() : five;
        const std::vector<Journal::Change> changes = Journal::historyChanges(before, c.after);
        qsizetype text = 0;
        for (const Journal::Change& ch : changes) {
            text += ch.text.size();
        }
        EXPECT_LE(text, c.maxText) << c.name;
        EXPECT_LE(changes.size(), c.maxRecords) << c.name;
        CompactTexts replayed = before;
        ASSERT_TRUE(Journal::applyHistory(replayed, changes)) << c.name;
        // Compared as decoded texts: the comparison must not rest on the identity under test.
        EXPECT_EQ(compacttext::toStrings(replayed), compacttext::toStrings(c.after)) << c.name;
    }
}

TEST(HistoryChanges, ARecordThatDoesNotFitTheListIsRefused)
{
    // The list below holds two entries, so the valid indexes are 0 and 1. Each record steps just
    // outside: an insert at 3, a removal of two from 1, a replacement at 2, a move to 2, and a
    // kind that does not exist.
    for (const Journal::Change& c : {Journal::Change{Journal::HistoryPart, Journal::Change::Insert, 3, 0, {}},
                                     Journal::Change{Journal::HistoryPart, Journal::Change::Remove, 1, 2, {}},
                                     Journal::Change{Journal::HistoryPart, Journal::Change::Replace, 2, 0, {}},
                                     Journal::Change{Journal::HistoryPart, Journal::Change::Move, 0, 2, {}},
                                     Journal::Change{Journal::HistoryPart, 99, 0, 0, {}}}) {
        CompactTexts items{QStringLiteral("a"), QStringLiteral("b")};
        EXPECT_FALSE(Journal::applyHistory(items, {c})) << c.kind;
    }
}

TEST_F(JournalFolder, TheBytesWrittenFollowTheChangeNotTheHistory)
{
    ProgramRun run;
    for (int i = 0; i < 20; ++i) {
        run.f.session.history.insert(0, QString(200000, QChar(u'a' + i)));
    }
    run.start();
    // Whatever the large texts cause to be written is done before the first measurement, so the
    // difference below belongs to the small copies.
    run.journal.writeNow();
    run.journal.waitForWrites();
    const QString wal = Journal::fileName() + QStringLiteral("-wal");
    // A record may sit in the log or have been moved to the main file, so only the sum of both
    // shows how much was written.
    const qint64 before = sizeOf(Journal::fileName()) + sizeOf(wal);
    for (int i = 0; i < 10; ++i) {
        run.f.session.history.insert(0, QStringLiteral("小さなコピー%1").arg(i));
        // Cutting back to 20 drops an old entry at the end for each copy put on top, as in a
        // history that is full.
        run.f.session.history.truncate(20);
        run.journal.writeNow();
        run.journal.waitForWrites();
    }
    const qint64 after = sizeOf(Journal::fileName()) + sizeOf(wal);
    // Ten small copies: a few pages each, not the 4 MB history ten times.
    EXPECT_LT(after - before, 10 * 32 * 1024);
}

TEST_F(JournalFolder, AKilledRunIsReplayedOnTheFilesItContinuedFromAndWrittenAtOnce)
{
    killedRun();
    ProgramRun again;
    const Journal::Recovery r = again.start();
    EXPECT_TRUE(again.holdsTheChanges());
    EXPECT_EQ(r.replayed, (QStringList{QStringLiteral("nurevo_BUTTON.txt"), QStringLiteral("nurevo_SET.ini"),
                                       QStringLiteral("nurevo_KAKO.txt")}));
    EXPECT_TRUE(r.setAside.isEmpty());
    EXPECT_TRUE(asides().isEmpty());
    // In the files already: a run that now ends without saving loses nothing.
    again.journal.remove();
    // With the journal gone, this run can have the changes only from the data files, which shows
    // that the recovery wrote them there and did not just put them in the models.
    ProgramRun third;
    EXPECT_EQ(third.start().outcome, Journal::Recovery::None);
    EXPECT_TRUE(third.holdsTheChanges());
}

// Start-up hashes the history beside its reading: only a journal left behind waits
// for the hash, and what is recorded before the hash is done recovers after a kill.
TEST_F(JournalFolder, AHistoryStillBeingHashedHoldsBackNoRecordAndNoRecovery)
{
    FileIdentity onDisk;
    ASSERT_TRUE(fileidentity::of(historyfile::FileName, &onDisk));
    {
        // A journal left behind: the hash decides, and is waited for.
        killedRun();
        ProgramRun again;
        bool failed = true;
        const Journal::Recovery r = again.start(fileidentity::later(historyfile::FileName, &failed));
        EXPECT_FALSE(failed);
        EXPECT_TRUE(again.holdsTheChanges());
        EXPECT_TRUE(r.replayed.contains(historyfile::FileName));
        EXPECT_TRUE(r.setAside.isEmpty());
        again.journal.remove();
    }
    // The recovery above wrote the copies into the history file, so the old content is put back
    // and its identity taken again. The palette and the settings file keep the changes, so from
    // here on the history is what tells a recovery from a plain load.
    put(historyfile::FileName, textfile::encodeFile(fixtures::historyText({QStringLiteral("前の回の履歴")})));
    ASSERT_TRUE(fileidentity::of(historyfile::FileName, &onDisk));
    {
        // No journal: changes recorded while the hash runs land after their base.
        std::promise<FileIdentity> hash;
        ProgramRun run;
        // The promise has no value yet, so start() returning at all shows that nothing waits for
        // the hash when no journal was left behind. If it did wait, the test would hang here.
        EXPECT_EQ(run.start(hash.get_future().share()).outcome, Journal::Recovery::None);
        run.changeAndRecord();
        hash.set_value(onDisk);
        run.journal.waitForWrites();
        const std::optional<Journal::Base> base = run.journal.base(Journal::HistoryPart);
        ASSERT_TRUE(base);
        EXPECT_TRUE(base->identity.sameContent(onDisk));
        // One entry, as in the file that was read, although the model holds three by now: the base
        // describes the file and not the list after the two copies.
        EXPECT_EQ(base->count, 1);
        // Killed here.
    }
    {
        ProgramRun again;
        const Journal::Recovery r = again.start();
        EXPECT_TRUE(again.holdsTheChanges());
        EXPECT_TRUE(r.replayed.contains(historyfile::FileName));
        EXPECT_TRUE(r.setAside.isEmpty());
        EXPECT_TRUE(asides().isEmpty());
        again.journal.remove();
    }
    put(historyfile::FileName, textfile::encodeFile(fixtures::historyText({QStringLiteral("前の回の履歴")})));
    // Killed while the hash still runs: no change was recorded without its base, so
    // nothing is set aside as if the file had changed under the journal.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The run is made inside the child because fork() carries over only the calling thread. The
    // child leaves by _exit(), which runs no destructors, so the run is cut off while its hash is
    // still open.
    if (child == 0) {
        std::promise<FileIdentity> never;
        ProgramRun run;
        run.start(never.get_future().share());
        run.changeAndRecord();
        // Time for a record that did not wait for its base to reach the journal.
        ::usleep(300 * 1000);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that crashed would also leave a folder to recover from, so only a regular exit
    // counts as the planned end.
    ASSERT_TRUE(WIFEXITED(status));
    ProgramRun again;
    const Journal::Recovery r = again.start();
    EXPECT_TRUE(r.setAside.isEmpty()) << r.setAside.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(asides().isEmpty());
    // The two copies are lost here, which is the accepted price: without the hash there was no
    // base to record them on. The history file itself comes back unchanged.
    EXPECT_EQ(compacttext::toStrings(again.f.session.history.items()), QStringList{QStringLiteral("前の回の履歴")});
    again.journal.remove();
}

// Every form a history text is held in comes back from the journal unit for unit,
// in the same form: the records hold UTF-16 units, lone surrogates included.
TEST_F(JournalFolder, EachFormOfTextIsReplayedAsItWas)
{
    const QStringList texts{QStringLiteral("plain ASCII"),
                            QStringLiteral("café ½ ÿ"),
                            QStringLiteral("日本語のテキスト"),
                            QString(QChar(0xD800)) + QStringLiteral("lone") + QChar(0xDFFF),
                            QString(QChar(0xDC80)) + QStringLiteral("a") + QChar(0xDCFF),
                            QString(),
                            QString(200000, QLatin1Char('x'))};
    {
        ProgramRun run;
        run.start();
        for (const QString& t : texts) {
            run.f.session.history.insert(0, t);
        }
        run.f.session.history.replace(1, QStringLiteral("ersetzt ü"));
        run.journal.writeNow();
        run.journal.waitForWrites();
    }
    QStringList expected = texts;
    std::reverse(expected.begin(), expected.end());
    // Each insert goes to the top, so the list is the reverse of `texts`: the 200,000 x are at 0
    // and the empty text was at 1. That is the one replace(1, ...) overwrote in the run.
    expected[1] = QStringLiteral("ersetzt ü");
    expected << QStringLiteral("前の回の履歴");
    ProgramRun again;
    const Journal::Recovery r = again.start();
    EXPECT_TRUE(r.replayed.contains(historyfile::FileName));
    const HistoryList& history = again.f.session.history;
    // ASSERT, because the loop below uses one index for both lists and needs them to be equally
    // long.
    ASSERT_EQ(compacttext::toStrings(history.items()), expected);
    for (int i = 0; i < history.count(); ++i) {
        EXPECT_EQ(history.text(i).isLatin1(), CompactText(expected.at(i)).isLatin1()) << i;
        EXPECT_EQ(history.text(i).isAscii(), CompactText(expected.at(i)).isAscii()) << i;
    }
}

// An older version named the journal alike on every machine: the first start of this
// one recovers it, under this machine's name, and never again.
TEST_F(JournalFolder, AJournalUnderTheOldSharedNameIsRecoveredOnceAsThisMachines)
{
    killedRun();
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        // SQLite finds the log and its index by the name of the database, so they have to be
        // renamed along with it, or records still in the log would be lost. They may be absent,
        // since a clean close can delete them.
        if (QFile::exists(Journal::fileName() + suffix)) {
            ASSERT_TRUE(QFile::rename(Journal::fileName() + suffix, Journal::legacyFileName() + suffix));
        }
    }
    ProgramRun again;
    EXPECT_EQ(again.start().replayed.size(), 3);
    EXPECT_TRUE(again.holdsTheChanges());
    EXPECT_FALSE(QFile::exists(Journal::legacyFileName()));
    EXPECT_TRUE(QFile::exists(Journal::fileName()));
    again.journal.remove();
    ProgramRun third;
    EXPECT_EQ(third.start().outcome, Journal::Recovery::None);
    EXPECT_TRUE(third.holdsTheChanges());
}

TEST_F(JournalFolder, AnOldJournalThatIsALinkIsLeftWhereItIs)
{
    killedRun();
    ASSERT_TRUE(QFile::rename(Journal::fileName(), QStringLiteral("elsewhere.dat")));
    // These still carry the current journal's name. Without them the link under the old name is
    // all that is left for the start to find.
    QFile::remove(Journal::fileName() + QStringLiteral("-wal"));
    QFile::remove(Journal::fileName() + QStringLiteral("-shm"));
    ASSERT_EQ(::symlink("elsewhere.dat", QFile::encodeName(Journal::legacyFileName()).constData()), 0);
    ProgramRun again;
    EXPECT_EQ(again.start().outcome, Journal::Recovery::None);
    EXPECT_TRUE(QFileInfo(Journal::legacyFileName()).isSymLink());
}

// Start-up's decision for the history file, by what happened to it after the
// killed run read it; the other two files are replayed whatever it is.
TEST_F(JournalFolder, RecoveryDecidesFileByFileByWhatTheFileHolds)
{
    const QByteArray other = textfile::encodeFile(fixtures::historyText({QStringLiteral("バックアップから戻した")}));
    const QString history = historyfile::FileName;
    // A function and not a value, since the journal is made anew for each case and its time is
    // known only after the kill.
    auto journalTime = [] { return QFileInfo(Journal::fileName()).lastModified(); };
    auto setTime = [](const QString& name, const QDateTime& at) {
        QFile f(name);
        // ReadWrite leaves the content alone, while WriteOnly would empty the file. It has to be
        // open for setFileTime() to work.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(at, QFileDevice::FileModificationTime));
    };
    const struct
    {
        const char* name;
        std::function<void()> afterKill;
        bool replayed;
    } cases[] = {
        {"untouched", [] {}, true},
        {"untouched, its time now the journal's", [&] { setTime(history, journalTime()); }, true},
        {"untouched, its time older than the journal's", [&] { setTime(history, journalTime().addSecs(-3600)); },
         true},
        {"untouched, its time newer than the journal's", [&] { setTime(history, journalTime().addSecs(3600)); },
         true},
        {"put back from a backup, with the journal's time",
         [&] {
             put(history, other);
             setTime(history, journalTime());
         },
         false},
        {"put back from a backup, older than the journal",
         [&] {
             put(history, other);
             setTime(history, journalTime().addSecs(-3600));
         },
         false},
        {"edited in place to the same size and time",
         [&] {
             const QDateTime at = QFileInfo(history).lastModified();
             QByteArray bytes = contents(history);
             // The last 23 bytes are the separator line, 19 characters and CR LF, and the line end
             // of the entry. The byte 30 from the end thus lies in the 12 bytes of the entry's
             // text, so size and time stay as they were and only the hash differs.
             bytes[bytes.size() - 30] = 'Z';
             put(history, bytes);
             setTime(history, at);
         },
         false},
        {"emptied to zero bytes", [&] { put(history, QByteArray()); }, false},
        {"removed", [&] { QFile::remove(history); }, false},
    };
    for (const auto& c : cases) {
        QDir folder(dir.path());
        // Kept journals of the case before go too, so the count of exactly one below belongs to
        // this case.
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
            folder.remove(name);
        }
        put(history, textfile::encodeFile(fixtures::historyText({QStringLiteral("前の回の履歴")})));
        killedRun();
        c.afterKill();
        // Taken after the tampering and before the start, to compare with below. A removed file
        // gives empty bytes here.
        const QByteArray file = contents(history);
        ProgramRun again;
        const Journal::Recovery r = again.start();
        EXPECT_TRUE(r.replayed.contains(QStringLiteral("nurevo_BUTTON.txt"))) << c.name;
        EXPECT_TRUE(r.replayed.contains(QStringLiteral("nurevo_SET.ini"))) << c.name;
        EXPECT_EQ(again.f.session.state.ButtonText.at(7), QStringLiteral("新しい定型文")) << c.name;
        const bool hasCopies = again.f.session.history.items().contains(QStringLiteral("落ちる前の二"));
        if (c.replayed) {
            EXPECT_TRUE(r.replayed.contains(history)) << c.name;
            EXPECT_TRUE(hasCopies) << c.name;
            EXPECT_TRUE(asides().isEmpty()) << c.name;
        } else {
            EXPECT_EQ(r.setAside, QStringList{history}) << c.name;
            EXPECT_FALSE(hasCopies) << c.name;
            // The file stays as it was found, and the changes stay in a kept journal.
            EXPECT_EQ(contents(history), file) << c.name;
            ASSERT_EQ(asides().size(), 1) << c.name;
            EXPECT_EQ(r.keptAs, asides().front()) << c.name;
            // In Qt's permission flags 0x0070 stands for the group and 0x0007 for others, so the
            // kept journal may be open to its owner only.
            EXPECT_EQ(QFileInfo(asides().front()).permissions() & 0x0077, 0) << c.name;
        }
        again.journal.remove();
    }
}

TEST_F(JournalFolder, AJournalThatIsNotOursIsNeverRead)
{
    const struct
    {
        const char* name;
        std::function<void()> plant;
        Journal::Recovery::Outcome outcome;
        bool needsRoot;
    } cases[] = {
        {"a link to a journal",
         [] {
             // The journal behind the link is a real one that could be replayed, so the refusal
             // comes from the link and not from the content.
             ASSERT_TRUE(QFile::rename(Journal::fileName(), QStringLiteral("elsewhere.dat")));
             ASSERT_EQ(::symlink("elsewhere.dat", QFile::encodeName(Journal::fileName()).constData()), 0);
         },
         Journal::Recovery::Refused, false},
        {"another user's journal", [] { ASSERT_EQ(::chown(QFile::encodeName(Journal::fileName()).constData(), 65534, 65534), 0); },
         Journal::Recovery::Refused, true},
        {"another user's write-ahead log", [] {
             // Makes sure there is a log whose owner can be changed. The journal itself still
             // belongs to the current user, so the log alone has to cause the refusal.
             put(Journal::fileName() + QStringLiteral("-wal"), QByteArray());
             ASSERT_EQ(::chown(QFile::encodeName(Journal::fileName() + QStringLiteral("-wal")).constData(), 65534, 65534), 0);
         },
         Journal::Recovery::Refused, true},
        {"a FIFO", [] {
             QFile::remove(Journal::fileName());
             ASSERT_EQ(::mkfifo(QFile::encodeName(Journal::fileName()).constData(), 0600), 0);
         },
         Journal::Recovery::Unreadable, false},
    };
    for (const auto& c : cases) {
        // Giving a file to another user needs root, so these cases are passed over in an ordinary
        // run.
        if (c.needsRoot && ::geteuid() != 0) {
            continue;
        }
        QDir folder(dir.path());
        // QDir::System is needed to have the FIFO listed as well. Otherwise it would stay behind
        // for whatever comes after it.
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            folder.remove(name);
        }
        killedRun();
        c.plant();
        ProgramRun again;
        const Journal::Recovery r = again.start();
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_FALSE(r.restored()) << c.name;
        EXPECT_FALSE(again.holdsTheChanges()) << c.name;
        EXPECT_FALSE(again.journal.isOpen()) << c.name;
        // Left where it is.
        again.journal.remove();
        struct stat st = {};
        // lstat() looks at the entry itself, so a link counts as present without being followed.
        // It runs after remove(), which must not delete a journal that this run never opened.
        EXPECT_EQ(::lstat(QFile::encodeName(Journal::fileName()).constData(), &st), 0) << c.name << std::strerror(errno);
    }
}

TEST_F(JournalFolder, ADamagedJournalIsKeptAsideAndAnEmptyOneIsNoJournal)
{
    put(Journal::fileName(), QByteArray("not a database at all, but a planted text file\n").repeated(200));
    {
        ProgramRun run;
        const Journal::Recovery r = run.start();
        EXPECT_EQ(r.outcome, Journal::Recovery::Damaged);
        ASSERT_EQ(asides(), QStringList{r.keptAs});
        EXPECT_TRUE(run.journal.isOpen());
        run.journal.remove();
    }
    // Made and killed before its first record.
    put(Journal::fileName(), QByteArray());
    ProgramRun run;
    const Journal::Recovery r = run.start();
    EXPECT_EQ(r.outcome, Journal::Recovery::None);
    // Still the one kept from the damaged journal above: the empty file added none.
    EXPECT_EQ(asides().size(), 1);
    run.journal.remove();
}

TEST_F(JournalFolder, TheJournalHoldsTheVersionOfEachFileTheRunContinuesFrom)
{
    put(QStringLiteral("nurevo_SET.ini"), QByteArray("[x]\r\n"));
    ProgramRun run;
    run.start();
    const std::optional<Journal::Base> settings = run.journal.base(Journal::SettingsPart);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->bytes, QByteArray("[x]\r\n"));
    // Five bytes: the three characters of [x] and CR LF.
    EXPECT_EQ(settings->identity.size, 5);
    FileIdentity history;
    ASSERT_TRUE(fileidentity::of(historyfile::FileName, &history));
    const std::optional<Journal::Base> base = run.journal.base(Journal::HistoryPart);
    ASSERT_TRUE(base);
    EXPECT_TRUE(base->identity.sameContent(history));
    EXPECT_EQ(base->identity.mtimeNs, history.mtimeNs);
    run.change();
    EXPECT_TRUE(run.journal.save({}).isEmpty());
    // After the save, the saved files.
    ASSERT_TRUE(fileidentity::of(historyfile::FileName, &history));
    // The base moves on with the save. If it still named the old file, the next start would find a
    // history that does not match it and set the changes aside.
    EXPECT_TRUE(run.journal.base(Journal::HistoryPart)->identity.sameContent(history));
    EXPECT_EQ(run.journal.base(Journal::SettingsPart)->bytes, contents(QStringLiteral("nurevo_SET.ini")));
    run.journal.remove();
    EXPECT_FALSE(QFile::exists(Journal::fileName()));
    EXPECT_FALSE(QFile::exists(Journal::fileName() + QStringLiteral("-wal")));
}

TEST_F(JournalFolder, FollowsEachModelsChangesWithinItsDelay)
{
    ProgramRun run;
    run.start();
    run.f.session.alarm.wav_NAME = QStringLiteral("/sounds/鐘.wav");
    run.f.session.alarm.markChanged();
    run.f.session.history.insert(0, QStringLiteral("待たずに記録"));
    QElapsedTimer waited;
    waited.start();
    // No writeNow() here: the journal has to notice the changes by itself. Its delay passes only
    // while events are processed, so the loop keeps doing that for three times the delay.
    while (waited.elapsed() < 3 * Journal::DebounceMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    run.journal.waitForWrites();
    {
        // `run` is still alive with its journal open, so this second run sees what was recorded in
        // time and nothing that only an orderly end would write.
        ProgramRun again;
        again.start();
        EXPECT_EQ(again.f.session.alarm.wav_NAME, QStringLiteral("/sounds/鐘.wav"));
        EXPECT_TRUE(again.f.session.history.items().contains(QStringLiteral("待たずに記録")));
        again.journal.remove();
    }
}

TEST_F(JournalFolder, AHistoryReadInPartIsKeptWholeBeforeASaveReplacesIt)
{
    // A separator right after another one ends the reading: the second text is never read.
    const QString sep = historyfile::Separator + textfile::Crlf;
    const QByteArray original = textfile::encodeFile(textfile::writeText(historyfile::Header) + textfile::Crlf
                                                     + QStringLiteral("読めた方") + textfile::Crlf + sep + sep
                                                     + QStringLiteral("読めなかった方") + textfile::Crlf + sep);
    put(historyfile::FileName, original);
    ProgramRun run;
    QStringList partial;
    datafiles::loadAll(storedModels(run.f.session), settingsfile::Effects(), {}, &partial);
    EXPECT_EQ(partial, QStringList{historyfile::FileName});
    EXPECT_EQ(compacttext::toStrings(run.f.session.history.items()), QStringList{QStringLiteral("読めた方")});
    Journal::Identities read;
    fileidentity::of(historyfile::FileName, &read[Journal::HistoryPart]);
    run.journal.open(QDir::currentPath(), read, {}, settingsfile::Effects());
    const QString aside = Journal::asideNameFor(QDir::currentPath(), Journal::HistoryPart);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^nurevo_KAKO_\\d{8}_\\d{6}\\.txt$")).match(aside).hasMatch())
        << aside.toStdString();
    // Has to come before save(), which replaces the only copy of the text that was never read.
    run.journal.keepOriginalBeforeSave(Journal::HistoryPart, aside);
    EXPECT_TRUE(run.journal.save({}).isEmpty());
    EXPECT_EQ(contents(aside), original);
    EXPECT_NE(contents(historyfile::FileName), original);
    // Once: a second save does not keep the part it wrote.
    run.f.session.history.insert(0, QStringLiteral("次"));
    EXPECT_TRUE(run.journal.save({}).isEmpty());
    EXPECT_EQ(contents(aside), original);
    // The underscore in the pattern leaves out nurevo_KAKO.txt itself, so only kept originals are
    // counted, and the second save must not have added one.
    EXPECT_EQ(QDir().entryList({QStringLiteral("nurevo_KAKO_*")}).size(), 1);
    run.journal.remove();
}

// The palette and the settings file stop at their first fault as the history does:
// each is kept whole under a name of its own before the save writes the part read.
TEST_F(JournalFolder, APaletteOrSettingsFileReadInPartIsKeptWholeBeforeASaveReplacesIt)
{
    const QString crlf = textfile::Crlf;
    // A separator right after another one: the third button is never read.
    const QString palette = palettefile::Header + crlf + QStringLiteral("読めた定型文") + crlf
        + palettefile::separator(1, 1) + crlf + palettefile::separator(1, 2) + crlf
        + QStringLiteral("読めなかった定型文") + crlf + palettefile::separator(1, 3) + crlf;
    // The first alarm's check box holds 7: the lines after it are never applied.
    FakeSession made;
    made.session.alarm.wav_NAME = QStringLiteral("/sounds/読めなかった鐘.wav");
    QStringList lines = settingsfile::format(settingsFields(made.session), settingsfile::Windows()).split(crlf);
    // Only the one line is spoilt and the rest stays as format() made it, so the alarm's sound
    // further down is a valid value that goes missing just because the reading stopped before it.
    lines[8] = QStringLiteral(" 7 ");
    const QString settings = lines.join(crlf);
    struct Case
    {
        int part;
        QString text;
        QString pattern;
    };
    const Case cases[] = {
        {Journal::PalettePart, palette, QStringLiteral("^nurevo_BUTTON_\\d{8}_\\d{6}\\.txt$")},
        {Journal::SettingsPart, settings, QStringLiteral("^nurevo_SET_\\d{8}_\\d{6}\\.ini$")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Journal::partName(c.part).toStdString());
        for (const QString& name : QDir().entryList(QDir::Files)) {
            QFile::remove(name);
        }
        const QByteArray original = textfile::encodeFile(c.text);
        put(Journal::partName(c.part), original);
        ProgramRun run;
        QStringList partial;
        datafiles::loadAll(storedModels(run.f.session), settingsfile::Effects(), {}, &partial);
        EXPECT_EQ(partial, QStringList{Journal::partName(c.part)});
        if (c.part == Journal::PalettePart) {
            // Button 1 stands before the fault and is read. Button 3 stands after it and stays
            // empty, although its own lines are well formed.
            EXPECT_EQ(run.f.session.state.ButtonText.all()[1], QStringLiteral("読めた定型文"));
            EXPECT_EQ(run.f.session.state.ButtonText.all()[3], QString());
        } else {
            EXPECT_NE(run.f.session.alarm.wav_NAME, QStringLiteral("/sounds/読めなかった鐘.wav"));
        }
        Journal::Identities read;
        for (int part = 0; part < Journal::Parts; ++part) {
            fileidentity::of(Journal::partName(part), &read[size_t(part)]);
        }
        // No start() follows: this test records nothing and needs only what open() sets up for the
        // save.
        run.journal.open(QDir::currentPath(), read, {}, settingsfile::Effects());
        const QString aside = Journal::asideNameFor(QDir::currentPath(), c.part);
        EXPECT_TRUE(QRegularExpression(c.pattern).match(aside).hasMatch()) << aside.toStdString();
        run.journal.keepOriginalBeforeSave(c.part, aside);
        EXPECT_TRUE(run.journal.save({}).isEmpty());
        EXPECT_EQ(contents(aside), original);
        EXPECT_NE(contents(Journal::partName(c.part)), original);
        run.journal.remove();
    }
    // Files read to their end, and an empty one, are nobody's part to keep.
    for (const QString& name : QDir().entryList(QDir::Files)) {
        QFile::remove(name);
    }
    ProgramRun whole;
    put(palettefile::FileName, palettefile::format(palettefile::Buttons()).toUtf8());
    put(settingsfile::FileName, QByteArray());
    QStringList partial;
    datafiles::loadAll(storedModels(whole.f.session), settingsfile::Effects(), {}, &partial);
    EXPECT_TRUE(partial.isEmpty()) << partial.join(QLatin1Char(' ')).toStdString();
    put(settingsfile::FileName,
        textfile::encodeFile(settingsfile::format(settingsFields(made.session), settingsfile::Windows())));
    datafiles::loadAll(storedModels(whole.f.session), settingsfile::Effects(), {}, &partial);
    EXPECT_TRUE(partial.isEmpty()) << partial.join(QLatin1Char(' ')).toStdString();
}

// The step a child process ends at, as a kill would end it.
int g_endAt = -1;
// Counts the hook's calls from 0. Only a child sets the hook, so the parent's count stays at 0 and
// each fork begins with a fresh one. With -1 in g_endAt no step would match.
int g_steps = 0;
void endAtStep(const char*)
{
    if (g_steps++ == g_endAt) {
        ::_exit(0);
    }
}

// The exit save, ended at each of its steps in turn by a process that dies there:
// the next start has every change of the run, and no file is ever an empty stand-in.
TEST_F(JournalFolder, AnExitSaveKilledAtAnyStepLosesNothing)
{
    for (const bool firstSave : {false, true}) {
        // Has no upper limit: the loop ends at the first step number the save does not reach, when
        // the child gets through and exits with 3 instead of 0.
        for (int step = 0;; ++step) {
            QDir folder(dir.path());
            for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
                folder.remove(name);
            }
            if (!firstSave) {
                put(historyfile::FileName,
                    textfile::encodeFile(fixtures::historyText({QStringLiteral("前の回の履歴")})));
            }
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ProgramRun run;
                run.start();
                run.change();
                // Set after the changes are recorded, together with the hook, so that only the
                // steps of the save are counted.
                g_endAt = step;
                safefile::setStepHook(endAtStep);
                run.journal.save({});
                // Every step passed: the test has seen them all.
                ::_exit(3);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            const bool done = WEXITSTATUS(status) == 3;
            for (int part = 0; part < Journal::Parts; ++part) {
                const QFileInfo file(Journal::partName(part));
                // A file that does not exist yet is fine, as in a first save cut off early, but
                // one that exists must have content.
                EXPECT_TRUE(!file.exists() || file.size() > 0) << Journal::partName(part).toStdString() << step;
            }
            ProgramRun again;
            const Journal::Recovery r = again.start();
            EXPECT_TRUE(again.holdsTheChanges()) << "ended at step " << step << (firstSave ? " of a first save" : "");
            // Some of the files may have been replaced already and others not. Those the dying
            // save wrote must be recognised as its own and not be taken for files changed by
            // someone else.
            EXPECT_TRUE(r.setAside.isEmpty()) << step << r.setAside.join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(asides().isEmpty()) << step;
            again.journal.remove();
            if (done) {
                // Guards the test itself: if the hook were not called, the child would exit with 3
                // at step 0 and the loop would end without having tried a single kill.
                EXPECT_GE(step, 15);
                break;
            }
        }
    }
}

} // namespace
