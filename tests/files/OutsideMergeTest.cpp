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

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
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

// Two histories that went on from one base (newest first): their new entries come in
// beside ours, their removals go, each side's order kept, the limit applied, and
// merging the same version again changes nothing.
TEST(OutsideMerge, TheHistoryTakesTheEntriesTheOtherSideAddedAndLosesNone)
{
    struct Case
    {
        const char* name;
        QStringList base, ours, theirs;
        int limit;
        QStringList merged;
    };
    const Case cases[] = {
        {"only theirs added", slotList({"x", "y"}), slotList({"x", "y"}), slotList({"t2", "t1", "x", "y"}), 50,
         slotList({"t2", "t1", "x", "y"})},
        {"only ours added", slotList({"x", "y"}), slotList({"o1", "x", "y"}), slotList({"x", "y"}), 50,
         slotList({"o1", "x", "y"})},
        {"both added: ours above theirs over the same older entry", slotList({"x", "y"}),
         slotList({"o2", "o1", "x", "y"}), slotList({"t1", "x", "y"}), 50, slotList({"o2", "o1", "t1", "x", "y"})},
        {"their entry goes above the older entry it was recorded above", slotList({"x", "y"}),
         slotList({"o1", "x", "y"}), slotList({"x", "t1", "y"}), 50, slotList({"o1", "x", "t1", "y"})},
        {"added on both sides: once", slotList({"x"}), slotList({"s", "o", "x"}), slotList({"t", "s", "x"}), 50,
         slotList({"t", "s", "o", "x"})},
        {"a text twice in ours stays twice", slotList({"x"}), slotList({"d", "x", "d"}), slotList({"x"}), 50,
         slotList({"d", "x", "d"})},
        {"removed there", slotList({"x", "y", "z"}), slotList({"o1", "x", "y", "z"}), slotList({"x", "z"}), 50,
         slotList({"o1", "x", "z"})},
        {"removed here stays removed", slotList({"x", "y", "z"}), slotList({"x", "z"}),
         slotList({"t1", "x", "y", "z"}), 50, slotList({"t1", "x", "z"})},
        {"cleared there: what only ours holds stays", slotList({"x", "y"}), slotList({"o1", "x", "y"}),
         QStringList(), 50, slotList({"o1"})},
        {"removed there, copied again here: the new one stays", slotList({"x", "y"}), slotList({"x", "y", "x"}),
         slotList({"y"}), 50, slotList({"x", "y"})},
        {"theirs over an entry gone here", slotList({"x"}), QStringList(), slotList({"t1", "x"}), 50,
         slotList({"t1"})},
        {"the limit: the oldest go", slotList({"x", "y"}), slotList({"o1", "x", "y"}), slotList({"t1", "x", "y"}), 3,
         slotList({"o1", "t1", "x"})},
        {"empty texts and line breaks are texts", slotList({"a\r\nb"}), slotList({"", "a\r\nb"}),
         slotList({"c\r\n", "a\r\nb"}), 50, slotList({"", "c\r\n", "a\r\nb"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList merged = outsidemerge::history(c.base, c.ours, c.theirs, c.limit);
        EXPECT_EQ(merged, c.merged);
        // The same version once more (it is the base now): nothing taken twice.
        EXPECT_EQ(outsidemerge::history(c.theirs, merged, c.theirs, c.limit), merged);
    }
}

TEST(OutsideMerge, OnlyAWholeHistoryFileCountsAsAnotherSidesVersion)
{
    const QByteArray file = textfile::encodeFile(QStringLiteral("\"Nurevo　過去のクリップ内容　byTobimaru\"\r\n古い\r\n"
                                                                "*+#$%!+-=ago_Divide\r\n二行の\r\n新しい\r\n"
                                                                "*+#$%!+-=ago_Divide\r\n"));
    EXPECT_EQ(outsidemerge::wholeHistory(file), slotList({"二行の\r\n新しい", "古い"}));
    const QByteArray headerOnly = file.left(file.indexOf("\r\n") + 2);
    EXPECT_EQ(outsidemerge::wholeHistory(headerOnly), QStringList());
    // Cut anywhere but after a separator, a NUL, a separator with nothing before it.
    for (const qsizetype cut : {qsizetype(0), headerOnly.size() - 1, headerOnly.size() + 3, file.size() - 10,
                                file.size() - 1}) {
        EXPECT_FALSE(outsidemerge::wholeHistory(file.left(cut)).has_value()) << cut;
    }
    QByteArray withNul = file;
    withNul[headerOnly.size()] = '\0';
    EXPECT_FALSE(outsidemerge::wholeHistory(withNul).has_value());
    EXPECT_FALSE(outsidemerge::wholeHistory(headerOnly + "*+#$%!+-=ago_Divide\r\n").has_value());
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
    bool shareHistory = false;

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
        outside->start(QDir::currentPath(), unread, settingsfile::Effects(), shareHistory);
    }
    const ButtonTexts& buttons() const { return f.session.state.ButtonText; }
    QStringList savedHistory() const
    {
        HistoryList saved;
        historyfile::load(historyfile::name(), saved, 1000);
        return compacttext::toStrings(saved.items());
    }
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

namespace {

// Another hand's next save, renamed over the file once at one step of a read.
const char* g_replaceAt = nullptr;
QByteArray g_next;
void replaceOnceAt(const char* step)
{
    if (g_replaceAt && std::strcmp(step, g_replaceAt) == 0) {
        g_replaceAt = nullptr;
        replace(palettefile::FileName, g_next);
    }
}

// Where in the read the file is replaced, and whether it is the exit save's read.
struct ReplacedAt
{
    const char* step;
    bool final;
};

void PrintTo(const ReplacedAt& at, std::ostream* os)
{
    *os << at.step << (at.final ? " at exit" : " while running");
}

class OutsideRead : public OutsideFolder, public ::testing::WithParamInterface<ReplacedAt>
{
};

} // namespace

// The file is replaced right after its identity was taken, or right after its bytes
// were read: the version merged and recorded is the one on disk at last, whole, with
// its own identity, and the exit save does not write over the newer one.
TEST_P(OutsideRead, AFileReplacedDuringItsReadIsReadAgain)
{
    const QByteArray first = paletteBytes({{1, "一"}, {2, "二"}, {3, "三"}, {4, "向こうの四"}});
    const QByteArray second = paletteBytes({{1, "一"}, {2, "二"}, {3, "三"}, {4, "向こうの四"}, {6, "向こうの六"}});
    f.session.state.ButtonText.set(1, QStringLiteral("ここの一"));
    replace(palettefile::FileName, first);
    g_next = second;
    g_replaceAt = GetParam().step;
    safefile::setStepHook(replaceOnceAt);
    const bool settled = outside->check(Journal::PalettePart, GetParam().final);
    safefile::setStepHook(nullptr);
    ASSERT_EQ(g_replaceAt, nullptr) << "the step was not reached";
    if (!GetParam().final) {
        // Not the version it began to read: read again on the next round.
        EXPECT_FALSE(settled);
        EXPECT_TRUE(outside->check(Journal::PalettePart));
    }
    EXPECT_EQ(buttons().at(6), QStringLiteral("向こうの六"));
    EXPECT_EQ(buttons().at(4), QStringLiteral("向こうの四"));
    EXPECT_EQ(buttons().at(1), QStringLiteral("ここの一"));
    const std::optional<Journal::Base> base = journal->base(Journal::PalettePart);
    ASSERT_TRUE(base.has_value());
    EXPECT_EQ(base->bytes, second);
    EXPECT_EQ(base->identity.sha256, QCryptographicHash::hash(second, QCryptographicHash::Sha256));
    if (GetParam().final) {
        EXPECT_TRUE(journal->save({}).isEmpty());
        palettefile::Buttons saved;
        ASSERT_EQ(palettefile::load(palettefile::FileName, saved), safefile::Read::Ok);
        EXPECT_EQ(saved[6], QStringLiteral("向こうの六"));
        EXPECT_EQ(saved[1], QStringLiteral("ここの一"));
    }
    EXPECT_TRUE(notices.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Steps, OutsideRead,
                         ::testing::Values(ReplacedAt{"outside identity", false}, ReplacedAt{"outside identity", true},
                                           ReplacedAt{"outside read", false}, ReplacedAt{"outside read", true}),
                         [](const ::testing::TestParamInfo<ReplacedAt>& info) {
                             return std::string(std::strcmp(info.param.step, "outside read") == 0 ? "AfterTheRead"
                                                                                                   : "AfterTheIdentity")
                                 + (info.param.final ? "AtExit" : "WhileRunning");
                         });

namespace {

QByteArray historyBytes(const QStringList& newestFirst)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    historyfile::write(buffer, compacttext::fromStrings(newestFirst));
    return bytes;
}

} // namespace

// The history shared too: what the other machine added comes in while both run and is
// written back at once with ours; what it removed goes; the exit save merges the last
// version it had not seen; no text twice, nothing of ours lost.
TEST_F(OutsideFolder, ASharedHistoryTakesTheOtherMachinesEntriesAndWritesOursBack)
{
    put(settingsfile::FileName, settingsBytes([](Session& s) {
            s.settings.rireki_MAX = QStringLiteral("50");
            s.state.RirekiMax = 50;
        }));
    put(historyfile::name(), historyBytes(slotList({"x", "y"})));
    shareHistory = true;
    start();
    HistoryList& history = f.session.history;
    ASSERT_EQ(compacttext::toStrings(history.items()), slotList({"x", "y"}));
    history.insert(0, QStringLiteral("ここで"));
    replace(historyfile::name(), historyBytes(slotList({"向こう", "x", "y"})));
    EXPECT_TRUE(outside->check(Journal::HistoryPart));
    EXPECT_EQ(compacttext::toStrings(history.items()), slotList({"ここで", "向こう", "x", "y"}));
    EXPECT_EQ(savedHistory(), compacttext::toStrings(history.items()));
    // The journal counts from the file as written: a kill now replays nothing foreign.
    FileIdentity now;
    ASSERT_TRUE(fileidentity::of(historyfile::name(), &now));
    ASSERT_TRUE(journal->base(Journal::HistoryPart).has_value());
    EXPECT_TRUE(journal->base(Journal::HistoryPart)->identity.sameContent(now));
    // Our own write-back is no news; their next version, with y removed, is.
    EXPECT_TRUE(outside->check(Journal::HistoryPart));
    EXPECT_EQ(compacttext::toStrings(history.items()), slotList({"ここで", "向こう", "x", "y"}));
    replace(historyfile::name(), historyBytes(slotList({"向こう2", "向こう", "x"})));
    EXPECT_TRUE(outside->check(Journal::HistoryPart));
    EXPECT_EQ(compacttext::toStrings(history.items()), slotList({"ここで", "向こう2", "向こう", "x"}));
    // The same entries in the other machine's order, nothing changed here meanwhile:
    // its order is taken and the file left as it wrote it, so that the two do not
    // write it back and forth.
    const QByteArray reordered = historyBytes(slotList({"向こう2", "ここで", "向こう", "x"}));
    replace(historyfile::name(), reordered);
    EXPECT_TRUE(outside->check(Journal::HistoryPart));
    EXPECT_EQ(compacttext::toStrings(history.items()), slotList({"向こう2", "ここで", "向こう", "x"}));
    EXPECT_EQ(contents(historyfile::name()), reordered);
    // Copied again here: back on top.
    history.insert(0, QStringLiteral("ここで"));
    history.removeAt(2);
    // At exit, a version not read yet is merged before ours replaces it.
    history.insert(0, QStringLiteral("最後"));
    replace(historyfile::name(), historyBytes(slotList({"向こう3", "向こう2", "ここで", "向こう", "x"})));
    EXPECT_TRUE(journal->save({}).isEmpty());
    EXPECT_EQ(savedHistory(), slotList({"最後", "ここで", "向こう3", "向こう2", "向こう", "x"}));
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(asides().isEmpty());
}

// Not shared (the default): the history file is ours alone, another hand's save of it
// is not merged, and the exit save writes ours as before.
TEST_F(OutsideFolder, AHistoryNotSharedIsNeverMerged)
{
    put(settingsfile::FileName, settingsBytes([](Session& s) {
            s.settings.rireki_MAX = QStringLiteral("50");
            s.state.RirekiMax = 50;
        }));
    put(historyfile::name(), historyBytes(slotList({"x"})));
    start();
    f.session.history.insert(0, QStringLiteral("ここで"));
    replace(historyfile::name(), historyBytes(slotList({"向こう", "x"})));
    EXPECT_TRUE(outside->check(Journal::HistoryPart));
    EXPECT_EQ(compacttext::toStrings(f.session.history.items()), slotList({"ここで", "x"}));
    EXPECT_TRUE(journal->save({}).isEmpty());
    EXPECT_EQ(savedHistory(), slotList({"ここで", "x"}));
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
