/*
 * Exercises loading and saving of the palette, settings and history files in a temporary folder
 * made the current directory, since the code under test uses bare file names. The first group
 * covers failure: a write that breaks off, a file that cannot be replaced, and files that cannot
 * be read and so must be left alone. The second group starts the real application over files
 * prepared on disk, then saves and checks what a later start would find. Settings lines are
 * addressed by their index in the file, and positions there are in twips, 15 to the pixel.
 */
#include "files/DataFiles.h"

#include "Fakes.h"
#include "HistoryText.h"
#include "FileFixtures.h"
#include "FileSizeCap.h"
#include "app/App.h"
#include "app/DataStore.h"
#include "files/HistoryFile.h"
#include "files/PaletteFile.h"
#include "files/TextCodec.h"
#include "files/TextFile.h"
#include "app/WindowPlaces.h"
#include "history/HistoryWindow.h"
#include "palette/MainWindow.h"
#include "widgets/Twips.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>


namespace {

using fixtures::contents;

// Kept void because a fatal assertion needs that; a failure here leaves only this helper, and the
// calling test goes on.
void put(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(fixtures::put(path, bytes));
}

// Gives each test an empty folder of its own as the current directory.
class InFolder : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Initialized at construction, before SetUp changes the directory, so it holds the place to
    // return to.
    QString oldDir = QDir::currentPath();
    void SetUp() override { QDir::setCurrent(dir.path()); }
    // Goes back before the QTemporaryDir member is destroyed and its folder removed.
    void TearDown() override { QDir::setCurrent(oldDir); }
};

TEST_F(InFolder, AWriteFailingPartWayLeavesTheOldFileWhole)
{
    const QByteArray old = QByteArray("old contents\r\n").repeated(10);
    put(QStringLiteral("nurevo_KAKO.txt"), old);
    QStringList big;
    // 50 entries of 200 characters are at least 10000 bytes, well past the 4096 allowed below,
    // while the old file is only 140 bytes.
    for (int i = 0; i < 50; ++i) {
        big << QString(200, QLatin1Char('x'));
    }
    QString error;
    {
        FileSizeCap cap(4096);
        EXPECT_FALSE(historyfile::save(QStringLiteral("nurevo_KAKO.txt"), compacttext::fromStrings(big), &error));
    }
    EXPECT_FALSE(error.isEmpty());
    // The same bytes as before, so a partial write must not have touched the file under its real
    // name.
    EXPECT_EQ(contents(QStringLiteral("nurevo_KAKO.txt")), old);
    EXPECT_EQ(QDir().entryList(QDir::Files), QStringList{QStringLiteral("nurevo_KAKO.txt")}) << "no temporary left";
    // Without the cap the same write goes through.
    EXPECT_TRUE(historyfile::save(QStringLiteral("nurevo_KAKO.txt"), compacttext::fromStrings(big), &error));
    EXPECT_EQ(contents(QStringLiteral("nurevo_KAKO.txt")), textfile::encodeFile(fixtures::historyText(big)));
}

TEST_F(InFolder, SaveAllWritesTheRestWhenOneFileFails)
{
    // A folder in the palette file's place: that replacement cannot succeed.
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("nurevo_BUTTON.txt")));
    FakeSession fake;
    fake.session.history.insert(0, QStringLiteral("A"));
    const QList<FileFailure> failures = datafiles::saveAll(storedModels(fake.session), {});
    // Only the palette is reported. Settings and history are checked on disk below, because a save
    // that stopped at the first failure would also report just one.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].file, QStringLiteral("nurevo_BUTTON.txt"));
    EXPECT_TRUE(QFileInfo(QStringLiteral("nurevo_BUTTON.txt")).isDir());
    EXPECT_TRUE(QFile::exists(QStringLiteral("nurevo_SET.ini")));
    // The layout of a history file: a title line, the text of each record, and a separator line
    // after it.
    EXPECT_EQ(contents(QStringLiteral("nurevo_KAKO.txt")),
              fixtures::cp932Lines({QStringLiteral("\"Nurevo　過去のクリップ内容　byTobimaru\""), QStringLiteral("A"),
                                    QStringLiteral("*+#$%!+-=ago_Divide")}));
}

// Runs six cases, three files by two kinds of obstacle. The load must name the file, and a save
// told about it must report it, leave it in place and still write the other two.
TEST_F(InFolder, AFileThatCouldNotBeReadIsNeverWrittenOver)
{
    const QString names[] = {QStringLiteral("nurevo_BUTTON.txt"), QStringLiteral("nurevo_SET.ini"),
                             QStringLiteral("nurevo_KAKO.txt")};
    for (const QString& name : names) {
        // A FIFO (which used to hang the start for ever) or a file we may not read.
        for (const bool fifo : {true, false}) {
            if (fifo) {
                ASSERT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
            } else {
                put(name, "precious\r\n");
                // Write permission alone: the file could be replaced or overwritten, but reading
                // is refused.
                QFile::setPermissions(name, QFileDevice::WriteOwner);
                if (::geteuid() == 0) {
                    QFile::remove(name);
                    continue; // root reads whatever the mode says
                }
            }
            // A new session for each case, so nothing loaded or inserted in an earlier one carries
            // over.
            FakeSession fake;
            EXPECT_EQ(datafiles::unreadable(), QStringList{name});
            EXPECT_EQ(datafiles::loadAll(storedModels(fake.session), {}), QStringList{name});
            fake.session.history.insert(0, QStringLiteral("A"));
            // The last argument passes on the names that failed to load; it is how the save learns
            // which files to leave.
            const QList<FileFailure> failures = datafiles::saveAll(storedModels(fake.session), {}, {name});
            ASSERT_EQ(failures.size(), 1);
            EXPECT_EQ(failures[0].file, name);
            // Tells a file held back because it was never read from one whose write failed.
            EXPECT_TRUE(failures[0].unread);
            // lstat looks at the entry itself without opening it, which matters for a FIFO. A file
            // that had been replaced would show as a regular one.
            struct stat st = {};
            ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &st), 0);
            EXPECT_EQ(S_ISFIFO(st.st_mode), fifo);
            for (const QString& other : names) {
                if (other != name) {
                    EXPECT_TRUE(QFileInfo(other).isFile()) << other.toStdString();
                    // The next case must start with nothing but its own obstacle in the folder.
                    QFile::remove(other);
                }
            }
            QFile::remove(name);
        }
    }
}

class Cycle : public InFolder
{
protected:
    FakePlatform fakes;

    // One run of the program in the folder: start-up, then the files as the exit writes them.
    void run(const QString& clipboard)
    {
        // Lives for this run only, so what the next run knows must have come through the files.
        App app(fakes.platform());
        // Set before StartUp, which takes the clipboard text in as the newest history entry.
        fakes.clipboard.text = clipboard;
        app.StartUp();
        // Where the exit would find the windows: where the settings file put them.
        settingsfile::Windows w;
        // The start position is handed back unchanged, so repeated runs cannot shift the settings
        // by themselves. The history window is passed as absent.
        w.main = {true, app.session().state.MainX, app.session().state.MainY, false, 7365, 1695};
        w.history = {false, 0, 0, false, 0, 0};
        EXPECT_TRUE(datafiles::saveAll(storedModels(app.session()), w).isEmpty());
    }
};

TEST_F(Cycle, AFullHistoryStaysAtItsLimitRunAfterRun)
{
    put(QStringLiteral("nurevo_SET.ini"), QByteArray());
    // This run is there to write a complete settings file, whose limit can then be edited.
    run(QStringLiteral("first"));
    // Set the limit to 5 through the file itself.
    QByteArray settings = contents(QStringLiteral("nurevo_SET.ini"));
    // The quotes are part of the pattern, so a 50 inside a longer number or an unquoted one is
    // left as it is.
    settings.replace("\"50\"", "\"5\"");
    put(QStringLiteral("nurevo_SET.ini"), settings);
    for (int i = 0; i < 8; ++i) {
        run(QStringLiteral("run %1").arg(i));
    }
    // Eight runs after the first give nine texts for five places: runs 7 to 3 remain, newest
    // first, and "first" and runs 0 to 2 have dropped off the end.
    HistoryList list;
    historyfile::load(QStringLiteral("nurevo_KAKO.txt"), list, 50);
    EXPECT_EQ(compacttext::toStrings(list.items()), (QStringList{QStringLiteral("run 7"), QStringLiteral("run 6"), QStringLiteral("run 5"),
                                         QStringLiteral("run 4"), QStringLiteral("run 3")}));
}

TEST_F(Cycle, AllThreeFilesComeBackTheSameApartFromTheNewTopEntry)
{
    palettefile::Buttons b;
    b[1] = QStringLiteral("定型文");
    // A button text that ends in a line break, which has to survive being stored in a file made of
    // lines.
    b[40] = QStringLiteral("最後\r\n");
    put(QStringLiteral("nurevo_BUTTON.txt"), textfile::encodeFile(palettefile::format(b)));
    put(QStringLiteral("nurevo_KAKO.txt"),
        textfile::encodeFile(fixtures::historyText({QStringLiteral("B"), QStringLiteral("C")})));
    run(QStringLiteral("A"));
    // The first run turns the never-set alarm times into 12:00; from then on nothing changes.
    run(QStringLiteral("A"));
    const QByteArray palette = contents(QStringLiteral("nurevo_BUTTON.txt"));
    QByteArray settings = contents(QStringLiteral("nurevo_SET.ini"));
    run(QStringLiteral("A"));
    EXPECT_EQ(contents(QStringLiteral("nurevo_BUTTON.txt")), palette);
    EXPECT_EQ(contents(QStringLiteral("nurevo_SET.ini")), settings);
    EXPECT_EQ(contents(QStringLiteral("nurevo_BUTTON.txt")), textfile::encodeFile(palettefile::format(b)));
    HistoryList list;
    historyfile::load(QStringLiteral("nurevo_KAKO.txt"), list, 50);
    // One A from each of the three runs: an entry equal to the current top is still added, and the
    // older B and C keep their order below.
    EXPECT_EQ(compacttext::toStrings(list.items()), (QStringList{QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A"),
                                         QStringLiteral("B"), QStringLiteral("C")}));
}

TEST_F(Cycle, LoadAllReadsTheSettingsBeforeTheHistoryAndPlacesTheMainWindow)
{
    // Formats a default session, passes it through the file encoding and back, and splits it, so
    // single lines can be changed by index without spelling out the whole file.
    QStringList lines = fixtures::lines(textcodec::decode(textfile::encodeFile(
        settingsfile::format(settingsFields(FakeSession().session), {}))));
    // Indexes 2 and 4 are the main window's left and top: 1500 / 15 = 100 and 750 / 15 = 50
    // pixels.
    lines[2] = QStringLiteral(" 1500 ");
    lines[4] = QStringLiteral(" 750 ");
    // The history limit. Had the history been read first, the record B would have come in under
    // the earlier limit.
    lines[37] = QStringLiteral("\"1\"");
    put(QStringLiteral("nurevo_SET.ini"), fixtures::cp932Lines(lines));
    put(QStringLiteral("nurevo_KAKO.txt"), textfile::encodeFile(fixtures::historyText({QStringLiteral("B")})));
    App app(fakes.platform());
    app.dataStore().LoadAll();
    EXPECT_EQ(app.F_main()->pos(), QPoint(100, 50));
    EXPECT_EQ(app.session().state.RirekiMax, 1);
    EXPECT_TRUE(app.session().history.isEmpty()) << "a limit of 1 loads no record";
}

TEST_F(Cycle, TheExitWritesAMinimizedWindowAtItsReadPlaceAndCentresOnOuterSizes)
{
    QStringList lines = fixtures::lines(textcodec::decode(textfile::encodeFile(
        settingsfile::format(settingsFields(FakeSession().session), {}))));
    lines[2] = QStringLiteral(" 1500 ");
    lines[4] = QStringLiteral(" 750 ");
    // Indexes 29 and 31 are the history window's left and top, 3000 / 15 = 200 and 4500 / 15 = 300
    // pixels.
    lines[29] = QStringLiteral(" 3000 ");
    lines[31] = QStringLiteral(" 4500 ");
    put(QStringLiteral("nurevo_SET.ini"), fixtures::cp932Lines(lines));
    App app(fakes.platform());
    app.dataStore().LoadAll();
    MainWindow* main = app.F_main();
    QWidget* history = app.f_ITIRAN();
    ASSERT_TRUE(history);
    EXPECT_EQ(history->pos(), QPoint(200, 300));
    // The main window moved, then minimized: its place is the one read at start.
    main->move(300, 310);
    main->showMinimized();
    ASSERT_TRUE(main->isMinimized());
    // Not minimized, so its current place counts: 20 * 15 = 300 and 40 * 15 = 600.
    history->move(20, 40);
    // Saves with the windows as they stand and returns the settings file as lines, so both halves
    // of the test check what reached the disk.
    auto written = [&] {
        EXPECT_TRUE(datafiles::saveAll(storedModels(app.session()), windowplaces::windowsOf(main, history)).isEmpty());
        return fixtures::lines(textcodec::decode(contents(QStringLiteral("nurevo_SET.ini"))));
    };
    QStringList out = written();
    ASSERT_EQ(out.size(), 46);
    EXPECT_EQ(out[2], QStringLiteral(" 1500 "));
    EXPECT_EQ(out[4], QStringLiteral(" 750 "));
    EXPECT_EQ(out[29], QStringLiteral(" 300 "));
    EXPECT_EQ(out[31], QStringLiteral(" 600 "));

    // Centred on the screen by the windows' outer sizes: client plus the 120 x 435 frame.
    app.session().settings.NO_Scr_Save_CHK = 1;
    const QSize screen = twips::screenSize();
    out = written();
    ASSERT_EQ(out.size(), 46);
    // 7365 by 1695 is already the outer size. Dividing by 2.0 keeps a half: a screen 12000 twips
    // wide would give 2317.5.
    EXPECT_EQ(out[2], textfile::printNumber((screen.width() - 7365) / 2.0));
    EXPECT_EQ(out[4], textfile::printNumber((screen.height() - 1695) / 2.0));
    // The history window reports its client size in pixels, so it is turned into twips and the
    // frame added before centring.
    EXPECT_EQ(out[29], textfile::printNumber((screen.width() - (history->width() * 15 + 120)) / 2.0));
    EXPECT_EQ(out[31], textfile::printNumber((screen.height() - (history->height() * 15 + 435)) / 2.0));
}


} // namespace
