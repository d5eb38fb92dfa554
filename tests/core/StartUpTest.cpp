/*
 * Starts the program over a fake clipboard, tray and message boxes and checks the state it comes
 * up in. The clipboard, and where needed the data files of an earlier run, are set before StartUp;
 * a copy made later counts as a change in the running program. StartUp puts the clipboard text on
 * top of the stored history and makes it the present text, with the record below it as the
 * previous one. The last test takes a desktop without a tray, where the window shows itself after
 * a grace time.
 */
#include "app/App.h"

#include "AppFixture.h"
#include "Fakes.h"
#include "app/KeyboardAccess.h"
#include "palette/MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class StartUpTest : public AppFixture
{
};

TEST_F(StartUpTest, FirstStartWithNoDataFiles)
{
    fakes.clipboard.text = QStringLiteral("今の内容");
    app->StartUp();
    EXPECT_EQ(compacttext::toStrings(s().history.items()), QStringList{QStringLiteral("今の内容")});
    EXPECT_EQ(s().nowAgo.now(), QStringLiteral("今の内容"));
    EXPECT_EQ(s().nowAgo.ago(), QString());
    EXPECT_EQ(s().state.RirekiMax, 50);
    EXPECT_EQ(s().settings.rireki_MAX, QStringLiteral("50"));
    EXPECT_EQ(s().state.SetNo, 1);
    EXPECT_EQ(s().state.VersionText, QStringLiteral("0.04"));
    EXPECT_TRUE(fakes.tray.visible);
    EXPECT_EQ(fakes.tray.currentTip, QStringLiteral("Nurevo Ver.0.04"));
    EXPECT_EQ(app->F_main()->windowTitle(), QStringLiteral("\"今の内容\"  …  Nurevo"));
    EXPECT_FALSE(app->F_main()->isVisible());
    for (int i = 1; i <= 40; ++i) {
        EXPECT_TRUE(s().state.ButtonText[i].isEmpty());
    }
}

TEST_F(StartUpTest, StoredRecordsGoBelowTheClipboardTextAndTheNewestBecomesAgo)
{
    leaveDataFiles([](Session& last) {
        // Each insert goes to the top, so C first and B second leave the order B, C.
        last.history.insert(0, QStringLiteral("C"));
        last.history.insert(0, QStringLiteral("B"));
    });
    fakes.clipboard.text = QStringLiteral("A");
    app->StartUp();
    EXPECT_EQ(compacttext::toStrings(s().history.items()), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(s().nowAgo.now(), QStringLiteral("A"));
    EXPECT_EQ(s().nowAgo.ago(), QStringLiteral("B"));
}

TEST_F(StartUpTest, NoTextOrAFailedReadGivesTheEmptyText)
{
    fakes.clipboard.failReads = true;
    app->StartUp();
    // The list holds one empty record; the history is not left without entries.
    EXPECT_EQ(compacttext::toStrings(s().history.items()), QStringList{QString()});
    EXPECT_EQ(app->F_main()->windowTitle(), QStringLiteral("\"\"  …  Nurevo"));
}

TEST_F(StartUpTest, AFailedSecondReadKeepsTheFirstTextAndRecordsItOnce)
{
    fakes.clipboard.text = QStringLiteral("A");
    // The owner stops answering between the first read and the shift.
    fakes.clipboard.failReadsAfter = 1;
    app->StartUp();
    EXPECT_EQ(s().nowAgo.now(), QStringLiteral("A"));
    EXPECT_EQ(app->F_main()->windowTitle(), QStringLiteral("\"A\"  …  Nurevo"));
    // The clipboard answers again, and the same A arriving from outside must not be recorded a
    // second time.
    fakes.clipboard.failReadsAfter = -1;
    fakes.clipboard.failReads = false;
    fakes.clipboard.copyFromOutside(QStringLiteral("A"));
    QCoreApplication::processEvents();
    EXPECT_EQ(compacttext::toStrings(s().history.items()), QStringList{QStringLiteral("A")});
}

TEST_F(StartUpTest, HistoryAtTheLimitDoesNotGrowAtEveryStart)
{
    leaveDataFiles([](Session& last) {
        last.settings.rireki_MAX = QStringLiteral("5");
        for (int i = 0; i < 5; ++i) {
            // old4 ends up on top and old0 at the bottom. With the limit of 5, now pushes old0 out
            // at the start and old1 becomes the last record, at index 4.
            last.history.insert(0, QStringLiteral("old%1").arg(i));
        }
    });
    fakes.clipboard.text = QStringLiteral("now");
    app->StartUp();
    EXPECT_EQ(s().history.count(), 5);
    EXPECT_EQ(s().history.at(0), QStringLiteral("now"));
    EXPECT_EQ(s().history.at(4), QStringLiteral("old1"));
}

TEST_F(StartUpTest, SecretOnTheClipboardAtStartIsNeverShown)
{
    fakes.clipboard.text = QStringLiteral("hunter2");
    fakes.clipboard.secret = true;
    app->StartUp();
    // A secret text leaves the same empty record as a failed read, and neither the title nor
    // LastClip may hold it.
    EXPECT_EQ(compacttext::toStrings(s().history.items()), QStringList{QString()});
    EXPECT_FALSE(app->F_main()->windowTitle().contains(QStringLiteral("hunter2")));
    EXPECT_NE(s().state.LastClip, QStringLiteral("hunter2"));
}

TEST_F(StartUpTest, WatchRunsAfterStartUp)
{
    fakes.clipboard.text = QStringLiteral("A");
    app->StartUp();
    fakes.clipboard.copyFromOutside(QStringLiteral("B"));
    QCoreApplication::processEvents();
    EXPECT_EQ(compacttext::toStrings(s().history.items()), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
}

// A desktop with no tray at all: the window shows and says once how to reach
// it; a tray that comes up within the grace time keeps the usual hidden start.
TEST_F(StartUpTest, WithoutATrayTheMainWindowShowsWithANotice)
{
    for (const bool trayComes : {false, true}) {
        SCOPED_TRACE(trayComes);
        // Undoes the SetUp that GoogleTest or the previous pass ran; the SetUp below is then
        // matched by the next pass or by GoogleTest's own TearDown.
        TearDown();
        // Each start in an empty folder: the last one's recovery journal would be
        // restored, with a notice of its own.
        ASSERT_TRUE(QDir(dir.path()).removeRecursively() && QDir().mkpath(dir.path()));
        SetUp();
        // Set between SetUp and StartUp: the start must already find no tray, and the notices
        // counted below are only those that come after this point.
        fakes.tray.present = false;
        fakes.boxes.notified.clear();
        app->StartUp();
        // Still hidden in both passes, because the grace time has to run out first.
        EXPECT_FALSE(app->F_main()->isVisible());
        if (trayComes) {
            fakes.tray.present = true;
        }
        // Runs the event loop for the grace time and 200 ms more, so that the late decision falls
        // within the wait.
        QTest::qWait(App::NoTrayGraceMs + 200);
        EXPECT_EQ(app->F_main()->isVisible(), !trayComes);
        ASSERT_EQ(fakes.boxes.notified.size(), trayComes ? 0u : 1u);
        if (!trayComes) {
            EXPECT_EQ(fakes.boxes.notified[0].text, App::noTrayMessage());
            EXPECT_TRUE(fakes.boxes.notified[0].text.contains(QStringLiteral("nurevo-session --popup")));
            EXPECT_TRUE(fakes.boxes.notified[0].text.contains(QStringLiteral("AppIndicator")));
            // The palette's keys stay the mouse user's: this is no hotkey palette.
            EXPECT_FALSE(app->keyboard().fromHotkey());
        }
    }
}

} // namespace
