#include "files/OutsideChanges.h"
#include "files/OutsideMerge.h"

#include "Fakes.h"
#include "FileFixtures.h"
#include "HistoryText.h"
#include "app/Models.h"
#include "files/DataFiles.h"
#include "files/FileIdentity.h"
#include "files/HistoryFile.h"
#include "files/Journal.h"
#include "files/PaletteFile.h"
#include "files/SettingsFile.h"
#include "files/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using fixtures::contents;

QStringList slotList(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts) {
        out.append(QString::fromUtf8(t));
    }
    return out;
}

QByteArray paletteBytes(std::initializer_list<std::pair<int, const char*>> buttons)
{
    palettefile::Buttons b;
    for (const auto& [n, text] : buttons) {
        b[size_t(n)] = QString::fromUtf8(text);
    }
    return textfile::encodeFile(palettefile::format(b));
}

QByteArray settingsBytes(const std::function<void(Session&)>& edit)
{
    FakeSession other;
    edit(other.session);
    return textfile::encodeFile(settingsfile::format(settingsFields(other.session), settingsfile::Windows()));
}

void put(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(fixtures::put(path, bytes));
}

// A file replaced whole, as a sync engine does: written beside, renamed over.
void replace(const QString& path, const QByteArray& bytes)
{
    put(path + QStringLiteral(".part"), bytes);
    ASSERT_TRUE(::rename(QFile::encodeName(path + QStringLiteral(".part")).constData(),
                         QFile::encodeName(path).constData())
                == 0);
}

} // namespace

TEST(OutsideMerge, EachSlotIsMergedAgainstTheVersionBothSidesStartedFrom)
{
    const struct
    {
        const char* name;
        QStringList base, ours, theirs, merged;
        QList<int> taken, conflicts;
    } cases[] = {
        {"nothing changed", slotList({"a", "b"}), slotList({"a", "b"}), slotList({"a", "b"}), slotList({"a", "b"}), {}, {}},
        {"changed only there", slotList({"a", "b"}), slotList({"a", "b"}), slotList({"a", "B"}), slotList({"a", "B"}), {1}, {}},
        {"changed only here", slotList({"a", "b"}), slotList({"A", "b"}), slotList({"a", "b"}), slotList({"A", "b"}), {}, {}},
        {"each side its own slot", slotList({"a", "b"}), slotList({"A", "b"}), slotList({"a", "B"}), slotList({"A", "B"}),
         {1}, {}},
        {"both alike", slotList({"a", "b"}), slotList({"A", "b"}), slotList({"A", "b"}), slotList({"A", "b"}), {}, {}},
        {"both differently", slotList({"a", "b"}), slotList({"A", "b"}), slotList({"X", "b"}), slotList({"A", "b"}), {},
         {0}},
        {"emptied there", slotList({"a", "b"}), slotList({"a", "b"}), slotList({"", "b"}), slotList({"", "b"}), {0}, {}},
        {"emptied here, changed there", slotList({"a", "b"}), slotList({"", "b"}), slotList({"X", "b"}),
         slotList({"", "b"}), {}, {0}},
        {"filled there from nothing", slotList({"", ""}), slotList({"", ""}), slotList({"", "new"}),
         slotList({"", "new"}), {1}, {}},
    };
    for (const auto& c : cases) {
        const outsidemerge::Result r = outsidemerge::threeWay(c.base, c.ours, c.theirs);
        EXPECT_EQ(r.merged, c.merged) << c.name;
        EXPECT_EQ(r.taken, c.taken) << c.name;
        EXPECT_EQ(r.conflicts, c.conflicts) << c.name;
    }
    // A machine's own slot keeps ours, and is no conflict.
    const outsidemerge::Result local = outsidemerge::threeWay(slotList({"1", "b"}), slotList({"2", "b"}),
                                                              slotList({"3", "B"}), [](int slot) { return slot == 0; });
    EXPECT_EQ(local.merged, slotList({"2", "B"}));
    EXPECT_TRUE(local.conflicts.isEmpty());
}

// A file the engine has not finished (cut anywhere) or with a hole in it is never whole.
TEST(OutsideMerge, OnlyAWholeFileCountsAsAnotherSidesVersion)
{
    const QByteArray palette = paletteBytes({{1, "一"}, {40, "四十"}});
    ASSERT_TRUE(outsidemerge::wholePalette(palette).has_value());
    EXPECT_EQ(outsidemerge::wholePalette(palette)->at(40), QStringLiteral("四十"));
    const QByteArray settings = settingsBytes([](Session& s) { s.settings.W_temae_CHK = 1; });
    ASSERT_TRUE(outsidemerge::wholeSettings(settings).has_value());
    const qsizetype paletteEnd = palette.indexOf("////////        End of FILE");
    for (qsizetype cut = 0; cut < paletteEnd + 20; cut += 7) {
        EXPECT_FALSE(outsidemerge::wholePalette(palette.left(cut)).has_value()) << cut;
    }
    // Cut in the last value: every line there, but not its whole value.
    for (qsizetype cut = 0; cut < settings.size() - 3; cut += 5) {
        EXPECT_FALSE(outsidemerge::wholeSettings(settings.left(cut)).has_value()) << cut;
    }
    QByteArray holed = palette;
    holed.replace(10, 40, QByteArray(40, '\0'));
    EXPECT_FALSE(outsidemerge::wholePalette(holed).has_value());
    QByteArray holedSettings = settings;
    holedSettings.replace(30, 20, QByteArray(20, '\0'));
    EXPECT_FALSE(outsidemerge::wholeSettings(holedSettings).has_value());
}

namespace {

// A data folder, current for the test, and one run of the program in it that
// watches for other hands' saves.
class OutsideFolder : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString old = QDir::currentPath();
    FakeSession f;
    std::unique_ptr<Journal> journal;
    std::unique_ptr<OutsideChanges> outside;
    QStringList notices;

    void SetUp() override
    {
        QDir::setCurrent(dir.path());
        put(palettefile::FileName, paletteBytes({{1, "一"}, {2, "二"}, {3, "三"}}));
        put(settingsfile::FileName, settingsBytes([](Session&) {}));
        start();
    }
    void TearDown() override
    {
        outside.reset();
        journal.reset();
        QDir::setCurrent(old);
    }
    /** With `history`, the history file's identity is the one given, maybe still computed. */
    void start(const LaterIdentity& history = LaterIdentity())
    {
        outside.reset();
        journal = std::make_unique<Journal>(storedModels(f.session), [] { return settingsfile::Windows(); });
        outside = std::make_unique<OutsideChanges>(storedModels(f.session), *journal,
                                                   [] { return settingsfile::Windows(); });
        journal->setBeforeSave([this](int part) { outside->check(part, true); });
        QObject::connect(outside.get(), &OutsideChanges::notice, [this](const QString& t) { notices.append(t); });
        Journal::Identities read;
        for (int part = 0; part < Journal::Parts; ++part) {
            if (part != Journal::HistoryPart || !history.valid()) {
                fileidentity::of(Journal::partName(part), &read[size_t(part)]);
            }
        }
        const QStringList unread = datafiles::loadAll(storedModels(f.session), settingsfile::Effects());
        journal->open(QDir::currentPath(), read, unread, settingsfile::Effects(), history);
        journal->start();
        outside->start(QDir::currentPath(), unread, settingsfile::Effects());
    }
    const ButtonTexts& buttons() const { return f.session.state.ButtonText; }
    QStringList asides() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("nurevo_BUTTON_*.txt"), QStringLiteral("nurevo_SET_*.ini")},
                                          QDir::Files);
    }
};

} // namespace

TEST_F(OutsideFolder, AnotherMachinesSaveIsMergedButtonByButtonAndAClashKeptBeside)
{
    f.session.state.ButtonText.set(1, QStringLiteral("ここで変えた一"));
    f.session.state.ButtonText.set(2, QStringLiteral("ここで変えた二"));
    const QByteArray theirs = paletteBytes({{1, "一"}, {2, "向こうで変えた二"}, {3, "向こうで変えた三"}, {9, "向こうの九"}});
    replace(palettefile::FileName, theirs);
    EXPECT_TRUE(outside->check(Journal::PalettePart));
    EXPECT_EQ(buttons().at(1), QStringLiteral("ここで変えた一"));
    EXPECT_EQ(buttons().at(2), QStringLiteral("ここで変えた二"));
    EXPECT_EQ(buttons().at(3), QStringLiteral("向こうで変えた三"));
    EXPECT_EQ(buttons().at(9), QStringLiteral("向こうの九"));
    // Theirs of the clashing button is kept whole beside, and the user told once.
    ASSERT_EQ(asides().size(), 1);
    EXPECT_EQ(contents(asides().first()), theirs);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains(QStringLiteral("セット1のボタン2"))) << notices.first().toStdString();
    EXPECT_TRUE(notices.first().contains(asides().first()));
    // The merge is the new base: read again, nothing new to tell.
    EXPECT_EQ(journal->base(Journal::PalettePart)->bytes, theirs);
    EXPECT_TRUE(outside->check(Journal::PalettePart));
    EXPECT_EQ(notices.size(), 1);
    // The exit save writes the merge.
    EXPECT_TRUE(journal->save({}).isEmpty());
    palettefile::Buttons saved;
    ASSERT_EQ(palettefile::load(palettefile::FileName, saved), safefile::Read::Ok);
    EXPECT_EQ(saved[1], QStringLiteral("ここで変えた一"));
    EXPECT_EQ(saved[3], QStringLiteral("向こうで変えた三"));
}

// Start-up hashes the history beside its reading: a save from another machine that
// comes before the hash is done is merged against the version this run read, and the
// journal gets both versions in their turn.
TEST_F(OutsideFolder, ASaveComingWhileTheHistoryIsHashedIsMergedAgainstTheVersionRead)
{
    put(historyfile::FileName, textfile::encodeFile(fixtures::historyText({QStringLiteral("前の回の履歴")})));
    std::promise<FileIdentity> hash;
    start(hash.get_future().share());
    f.session.state.ButtonText.set(1, QStringLiteral("ここで変えた一"));
    const QByteArray theirs = paletteBytes({{1, "一"}, {2, "向こうで変えた二"}, {3, "三"}});
    replace(palettefile::FileName, theirs);
    EXPECT_TRUE(outside->check(Journal::PalettePart));
    EXPECT_EQ(buttons().at(1), QStringLiteral("ここで変えた一"));
    EXPECT_EQ(buttons().at(2), QStringLiteral("向こうで変えた二"));
    EXPECT_TRUE(asides().isEmpty());
    EXPECT_TRUE(notices.isEmpty());
    FileIdentity history;
    ASSERT_TRUE(fileidentity::of(historyfile::FileName, &history));
    hash.set_value(history);
    EXPECT_EQ(journal->base(Journal::PalettePart)->bytes, theirs);
    EXPECT_TRUE(journal->base(Journal::HistoryPart)->identity.sameContent(history));
}

TEST_F(OutsideFolder, SettingsAreMergedOneByOneAndTheWindowPlacesStayThisMachines)
{
    const int mainX = f.session.state.MainX;
    f.session.settings.Right_CHK = 1;
    f.session.settings.markChanged();
    replace(settingsfile::FileName, settingsBytes([](Session& s) {
                s.settings.W_temae_CHK = 1;
                s.state.MainX = 4321;
            }));
    EXPECT_TRUE(outside->check(Journal::SettingsPart));
    EXPECT_EQ(f.session.settings.W_temae_CHK, 1);
    EXPECT_EQ(f.session.settings.Right_CHK, 1);
    EXPECT_EQ(f.session.state.MainX, mainX);
    EXPECT_TRUE(notices.isEmpty());
    // Both changed one option: ours stays, theirs kept beside.
    f.session.settings.NoHideRIREKI_CHK = 1;
    f.session.settings.markChanged();
    replace(settingsfile::FileName, settingsBytes([](Session& s) {
                s.settings.W_temae_CHK = 1;
                s.settings.NoHideRIREKI_CHK = 2;
            }));
    EXPECT_TRUE(outside->check(Journal::SettingsPart));
    EXPECT_EQ(f.session.settings.NoHideRIREKI_CHK, 1);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains(QStringLiteral("ﾒｲﾝﾌｫｰﾑを閉じても履歴一覧は閉じない")))
        << notices.first().toStdString();
    EXPECT_EQ(asides().size(), 1);
}

// A network share writes in place: the file is seen cut short first, then whole.
TEST_F(OutsideFolder, AHalfSyncedFileIsNeverMergedAndTheWholeOneIsOnceItComes)
{
    const QByteArray theirs = paletteBytes({{1, "一"}, {2, "二"}, {3, "三"}, {5, "向こうの五"}, {40, "向こうの四十"}});
    f.session.state.ButtonText.set(1, QStringLiteral("ここの一"));
    for (const qsizetype cut : {qsizetype(0), qsizetype(40), theirs.size() / 2, theirs.size() - 60}) {
        put(palettefile::FileName, theirs.left(cut));
        EXPECT_FALSE(outside->check(Journal::PalettePart)) << cut;
        EXPECT_EQ(buttons().at(5), QString()) << cut;
        EXPECT_EQ(buttons().at(40), QString()) << cut;
    }
    put(palettefile::FileName, theirs);
    EXPECT_TRUE(outside->check(Journal::PalettePart));
    EXPECT_EQ(buttons().at(5), QStringLiteral("向こうの五"));
    EXPECT_EQ(buttons().at(40), QStringLiteral("向こうの四十"));
    EXPECT_EQ(buttons().at(1), QStringLiteral("ここの一"));
    EXPECT_TRUE(asides().isEmpty());
}

// The exit save meets a file still cut short: ours is written, theirs kept as it was.
TEST_F(OutsideFolder, AtExitAFileThatDoesNotSettleIsKeptBesideBeforeOursReplacesIt)
{
    f.session.state.ButtonText.set(1, QStringLiteral("ここの一"));
    const QByteArray half = paletteBytes({{7, "向こうの七"}}).left(100);
    put(palettefile::FileName, half);
    EXPECT_TRUE(journal->save({}).isEmpty());
    ASSERT_EQ(asides().size(), 1);
    EXPECT_EQ(contents(asides().first()), half);
    palettefile::Buttons saved;
    ASSERT_EQ(palettefile::load(palettefile::FileName, saved), safefile::Read::Ok);
    EXPECT_EQ(saved[1], QStringLiteral("ここの一"));
}

// The exit save right after another machine's save: merged, not overwritten.
TEST_F(OutsideFolder, TheExitSaveMergesASaveItHasNotSeenYet)
{
    f.session.state.ButtonText.set(1, QStringLiteral("ここの一"));
    replace(palettefile::FileName, paletteBytes({{1, "一"}, {2, "二"}, {3, "三"}, {4, "向こうの四"}}));
    EXPECT_TRUE(journal->save({}).isEmpty());
    palettefile::Buttons saved;
    ASSERT_EQ(palettefile::load(palettefile::FileName, saved), safefile::Read::Ok);
    EXPECT_EQ(saved[1], QStringLiteral("ここの一"));
    EXPECT_EQ(saved[4], QStringLiteral("向こうの四"));
}

// Another hand keeps replacing the file while it is read (renamed over, or written
// in place): what is merged is always one whole version, never a mix or a part.
TEST_F(OutsideFolder, AFileReplacedWhileItIsReadGivesOneWholeVersion)
{
    const QByteArray a = paletteBytes({{1, "一"}, {2, "二"}, {3, "三"}, {10, QByteArray(3000, 'a').constData()}});
    const QByteArray b = paletteBytes({{1, "一"}, {2, "二"}, {3, "三"}, {10, QByteArray(5000, 'b').constData()}});
    for (const bool inPlace : {false, true}) {
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            for (int n = 0; !stop; ++n) {
                const QByteArray& bytes = n % 2 ? a : b;
                if (inPlace) {
                    QFile file(palettefile::FileName);
                    if (file.open(QIODevice::WriteOnly)) {
                        for (qsizetype at = 0; at < bytes.size(); at += 1024) {
                            file.write(bytes.mid(at, 1024));
                            file.flush();
                        }
                    }
                } else {
                    fixtures::put(QStringLiteral("beside.part"), bytes);
                    ::rename("beside.part", QFile::encodeName(palettefile::FileName).constData());
                }
            }
        });
        for (int round = 0; round < 200; ++round) {
            outside->check(Journal::PalettePart);
            const QString ten = buttons().at(10);
            ASSERT_TRUE(ten.isEmpty() || ten == QString(3000, QLatin1Char('a')) || ten == QString(5000, QLatin1Char('b')))
                << (inPlace ? "in place: " : "renamed: ") << ten.size();
        }
        stop = true;
        writer.join();
        // Whatever version was merged last, the one left standing is the one held.
        for (const QByteArray& last : {a, b}) {
            replace(palettefile::FileName, last);
            EXPECT_TRUE(outside->check(Journal::PalettePart));
            EXPECT_EQ(buttons().at(10), outsidemerge::wholePalette(last)->at(10)) << (inPlace ? "in place" : "renamed");
        }
    }
    EXPECT_TRUE(notices.isEmpty());
}

// The engine's own conflict copies are its business: not read, not merged, not removed.
TEST_F(OutsideFolder, TheEnginesConflictCopiesAreLeftAlone)
{
    const QString copy = QStringLiteral("nurevo_BUTTON.sync-conflict-20261221-030000-ABCDEFG.txt");
    const QByteArray theirs = paletteBytes({{1, "衝突した一"}});
    put(copy, theirs);
    EXPECT_TRUE(outside->check(Journal::PalettePart));
    EXPECT_EQ(buttons().at(1), QStringLiteral("一"));
    EXPECT_TRUE(journal->save({}).isEmpty());
    EXPECT_EQ(contents(copy), theirs);
    EXPECT_TRUE(notices.isEmpty());
}

namespace {

bool spinUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

} // namespace

// Shared with other machines: a change reaches the file soon, merged with what came meanwhile.
TEST_F(OutsideFolder, InASharedFolderAChangeIsWrittenSoonAfterMergingTheirs)
{
    EXPECT_FALSE(outside->sharing());
    // Another machine's lock shows up: the folder is shared from now on.
    put(QStringLiteral("nurevo_elsewhere.lock"), "1\nnurevo\nelsewhere\n");
    ASSERT_TRUE(spinUntil([this] { return outside->sharing(); }, 5000));
    f.session.state.ButtonText.set(8, QStringLiteral("ここの八"));
    replace(palettefile::FileName, paletteBytes({{1, "一"}, {2, "二"}, {3, "三"}, {9, "向こうの九"}}));
    auto saved = [](int n) {
        palettefile::Buttons b;
        palettefile::load(palettefile::FileName, b);
        return b[size_t(n)];
    };
    ASSERT_TRUE(spinUntil([&] { return saved(8) == QStringLiteral("ここの八"); }, OutsideChanges::ShareDelayMs + 3000));
    EXPECT_EQ(saved(9), QStringLiteral("向こうの九"));
    EXPECT_EQ(buttons().at(9), QStringLiteral("向こうの九"));
    EXPECT_TRUE(notices.isEmpty());
}
