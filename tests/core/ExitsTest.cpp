/*
 * Checks the ways to hide or end the program by the order of the calls they make. One Recorder
 * stands in for all the services Exits calls and writes them into a single log, so a test compares
 * the whole sequence at once. An end with saving stops the program, hides the history, flushes the
 * journal and writes the files; whether the journal is then removed depends on the failures
 * reported. After that the lock is released and the process ends with a code. The last fixture
 * uses the real window to check that button, close box and tray menu lead to these exits.
 */
#include "core/Exits.h"

#include "Fakes.h"
#include "app/App.h"
#include "palette/MainWindow.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Both questions are compared in full, line breaks included. The press table below keeps pointers
// to them, so they must live as long as it does.
const QString SaveQuestion = QStringLiteral(
    "【常駐解除】\r\n\r\nこの作業により、通常通り変更を保存して、常駐を解除後、終了します。\r\nよろしいですか？");
const QString NoSaveQuestion = QStringLiteral("【変更を保存せず終了】\r\n\r\nこの作業により、起動開始からの設定やボタン"
                                              "の内容変更を保存しないで、終了します。\r\nよろしいですか？");

// Everything the exits ask of the program, written into one log in the order asked.
class Recorder : public ExitActions,
                 public HistoryWindowService,
                 public DateWindowService,
                 public JournalService,
                 public InstanceLock
{
public:
    // Keeps references, not copies: a test can fill the failures after the recorder is built, and
    // they are looked up when the files are written.
    Recorder(QStringList& log, const QList<FileFailure>& failures, const FakeTray& tray)
        : m_log(log)
        , m_failures(failures)
        , m_tray(tray)
    {
    }

    void stopEverything() override { m_log << QStringLiteral("stop"); }
    void hideMain() override { m_log << QStringLiteral("hideMain"); }
    void hideAllWindows() override { m_log << QStringLiteral("hideAll"); }
    QList<FileFailure> writeFiles() override
    {
        m_log << QStringLiteral("write");
        return m_failures;
    }
    void popupTrayMenu(const QPoint& p) override { m_log << QStringLiteral("menu %1,%2").arg(p.x()).arg(p.y()); }
    // Returns to its caller, so a test can go on and look at the state left behind. The tray is
    // noted at this moment, which shows whether the icon was gone before the end.
    void endProcess(int code) override
    {
        const QString tray = m_tray.visible ? QStringLiteral("on") : QStringLiteral("off");
        m_log << QStringLiteral("end %1 tray %2").arg(code).arg(tray);
    }
    void ToggleHistory() override { m_log << QStringLiteral("toggleHistory"); }
    void CloseHistory() override { m_log << QStringLiteral("hideHistory"); }
    // Leaves no entry, so a call to it does not show in the expected logs.
    void ensureDateWindow() override {}
    void hideDateWindow() override { m_log << QStringLiteral("hideDate"); }
    void flushJournal() override { m_log << QStringLiteral("journal"); }
    void removeJournal() override { m_log << QStringLiteral("unjournal"); }
    void release() override { m_log << QStringLiteral("release"); }

private:
    QStringList& m_log;
    const QList<FileFailure>& m_failures;
    const FakeTray& m_tray;
};

class ExitsTest : public ::testing::Test
{
protected:
    FakeSession fake;
    Session& s = fake.session;
    FakeMessageBoxes& boxes = fake.fakes.boxes;
    QStringList log;
    QList<FileFailure> failures;
    // The log and the failures are declared first because the recorder refers to them.
    Recorder recorder{log, failures, fake.fakes.tray};
    std::unique_ptr<Exits> exits;

    void SetUp() override
    {
        // The icon must be there to begin with, or "tray off" would not prove that the exit
        // removed it.
        fake.fakes.tray.add(QStringLiteral("tip"));
        // The recorder is passed once for each of its five interfaces, which is how calls to
        // different services end up in one order.
        exits = std::make_unique<Exits>(s.settings, s.state, s.state, s.ask, s.tray, recorder, recorder, recorder, recorder, recorder);
        s.state.ItiranShown = true;
        s.state.DataShown = true;
    }
};

TEST_F(ExitsTest, HidingRespectsNoHideRirekiButAlwaysHidesTheDateWindow)
{
    exits->endButtonClicked();
    EXPECT_EQ(log, (QStringList{"hideHistory", "hideDate", "hideMain"}));
    EXPECT_FALSE(s.state.ItiranShown);
    EXPECT_FALSE(s.state.DataShown);

    log.clear();
    s.state.ItiranShown = true;
    s.state.DataShown = true;
    // With this set, the history window stays and so does its shown flag: the flag has to follow
    // the window. The date window has no such option.
    s.settings.NoHideRIREKI_CHK = 1;
    exits->closeBoxPressed();
    EXPECT_EQ(log, (QStringList{"hideDate", "hideMain"}));
    EXPECT_TRUE(s.state.ItiranShown);
    EXPECT_FALSE(s.state.DataShown);
}

TEST_F(ExitsTest, SaveAllAndEndInOrderAndWithoutAQuestion)
{
    // The option that keeps the history open when hiding has no effect on an end: the history is
    // hidden and its flag cleared.
    s.settings.NoHideRIREKI_CHK = 1;
    exits->SaveAllAndEnd(Exits::Origin::User);
    // The journal is flushed before the files are written and removed only after that succeeded,
    // so at each point one of them holds the changes. The lock is released last, so another start
    // cannot take it while files are still being written.
    EXPECT_EQ(log, (QStringList{"stop", "hideHistory", "journal", "write", "unjournal", "release", "end 0 tray off"}));
    EXPECT_FALSE(s.state.ItiranShown);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ExitsTest, FailedFilesAreListedOnceAndTheProgramStillEnds)
{
    failures = {{QStringLiteral("nurevo_SET.ini"), QStringLiteral("No space left")},
                {QStringLiteral("nurevo_KAKO.txt"), QStringLiteral("No space left")}};
    // A single answer for two failed files: both names have to be in one message.
    boxes.answers = {MessageBoxes::Ok};
    exits->SaveAllAndEnd(Exits::Origin::User);
    // The journal stays for the next start to recover from.
    EXPECT_EQ(log, (QStringList{"stop", "hideHistory", "journal", "write", "hideAll", "release", "end 1 tray off"}));
    // Compared with a clean end, the log above has no "unjournal", gains "hideAll" and ends with
    // code 1.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].style, 16);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("保存できませんでした")));
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("nurevo_SET.ini")));
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("nurevo_KAKO.txt")));
}

TEST_F(ExitsTest, AFileKeptBecauseItsReadFailedIsNotToldAgainAndKeepsTheJournal)
{
    // The third field marks a file that was left alone because it could not be read at the start.
    // Such an entry brings no message and no error code, but it still keeps the journal.
    failures = {{QStringLiteral("nurevo_KAKO.txt"), QStringLiteral("kept"), true}};
    testing::internal::CaptureStderr();
    exits->SaveAllAndEnd(Exits::Origin::User);
    testing::internal::GetCapturedStderr();
    // The start told the user once; the run's history is left in the journal.
    EXPECT_EQ(log, (QStringList{"stop", "hideHistory", "journal", "write", "release", "end 0 tray off"}));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ExitsTest, FromOutsideFailuresGoToStandardErrorOnly)
{
    failures = {{QStringLiteral("nurevo_BUTTON.txt"), QStringLiteral("Permission denied")}};
    testing::internal::CaptureStderr();
    // No answer is prepared, since an end from outside must not wait for a user. The failure still
    // shows in the exit code.
    exits->SaveAllAndEnd(Exits::Origin::Outside);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("nurevo_BUTTON.txt"), std::string::npos);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(log.last(), QStringLiteral("end 1 tray off"));
}

TEST_F(ExitsTest, AnEndRequestedWhileTheFailureMessageIsOpenEndsAtOnce)
{
    failures = {{QStringLiteral("nurevo_SET.ini"), QStringLiteral("x")}};
    boxes.answers = {MessageBoxes::Ok};
    // Starts a second end from inside the open message, when the first has already written the
    // files but not yet released the lock.
    boxes.whileOpen = [this] { exits->SaveAllAndEnd(Exits::Origin::Outside); };
    exits->SaveAllAndEnd(Exits::Origin::User);
    EXPECT_EQ(log.count(QStringLiteral("write")), 1);
    EXPECT_EQ(log.count(QStringLiteral("release")), 1);
    // The fake end returns, so the outer call carries on after the box closes and may log more.
    // That is why the first position is compared and the release is counted.
    EXPECT_EQ(log.indexOf(QStringLiteral("end 1 tray off")), log.indexOf(QStringLiteral("release")) + 1);
}

TEST_F(ExitsTest, ExitWithoutSavingAsksAndCancelHidesTheMainWindow)
{
    // One answer for each of the two calls below.
    boxes.answers = {MessageBoxes::Cancel, MessageBoxes::Ok};
    exits->exitWithoutSaving();
    EXPECT_EQ(log, QStringList{"hideMain"});
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, NoSaveQuestion);
    EXPECT_EQ(boxes.shown[0].style, 33);
    EXPECT_TRUE(boxes.shown[0].title.isEmpty());
    // The answer is kept as the text of the button's number: Cancel gives "2" and Ok, further
    // down, "1".
    EXPECT_EQ(s.state.answer.value(), QStringLiteral("2"));

    log.clear();
    exits->exitWithoutSaving();
    // The journal is removed without a flush or a write. If it stayed, the next start could
    // recover the changes the user chose to drop.
    EXPECT_EQ(log, (QStringList{"stop", "unjournal", "release", "end 0 tray off"})) << "nothing is written";
    EXPECT_EQ(s.state.answer.value(), QStringLiteral("1"));
}

// As the case names show, button 1 is left and 2 is right, and shift adds up 1 for Shift, 2 for
// Ctrl and 4 for Alt, so 3 is Shift with Ctrl.
struct Press
{
    const char* name;
    int button;
    int shift;
    int answer;
    // What endButtonPressed returns: true when the press is used up and must not go on to become a
    // click.
    bool consumed;
    QStringList log;
    // Null where no question may appear.
    const QString* question;
};

void PrintTo(const Press& p, std::ostream* os)
{
    *os << p.name;
}

// Takes only the parameter interface, because ExitsTest already brings in the test base class.
class EndButtonPress : public ExitsTest, public ::testing::WithParamInterface<Press>
{
};

TEST_P(EndButtonPress, OnlyShiftAndShiftCtrlLeftAskAndThePressIsThenUsedUp)
{
    const Press& p = GetParam();
    // Set for each row, even where no question is expected; there the answer stays unused.
    boxes.answers = {p.answer};
    EXPECT_EQ(exits->endButtonPressed(p.button, p.shift, QPoint(3, 4)), p.consumed);
    EXPECT_EQ(log, p.log);
    if (p.question) {
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, *p.question);
        EXPECT_EQ(boxes.shown[0].style, 33);
    } else {
        EXPECT_TRUE(boxes.shown.empty());
    }
}

// The modifiers must match exactly: 5 and 7 contain the Shift bit but do not ask. The right button
// opens the menu with or without Shift. Cancel leaves everything as it is after the save question,
// but hides the main window after the other one.
INSTANTIATE_TEST_SUITE_P(
    Exits, EndButtonPress,
    ::testing::Values(Press{"right", 2, 0, 1, true, {"menu 3,4"}, nullptr},
                      Press{"rightWithShift", 2, 1, 1, true, {"menu 3,4"}, nullptr},
                      Press{"plainLeft", 1, 0, 1, false, {}, nullptr},
                      Press{"ctrlLeft", 1, 2, 1, false, {}, nullptr},
                      Press{"altLeft", 1, 4, 1, false, {}, nullptr},
                      Press{"shiftAltLeft", 1, 5, 1, false, {}, nullptr},
                      Press{"shiftCtrlAltLeft", 1, 7, 1, false, {}, nullptr},
                      Press{"shiftLeftOk", 1, 1, 1, true, {"stop", "hideHistory", "journal", "write", "unjournal", "release", "end 0 tray off"},
                            &SaveQuestion},
                      Press{"shiftLeftCancel", 1, 1, 2, true, {}, &SaveQuestion},
                      Press{"shiftCtrlLeftOk", 1, 3, 1, true, {"stop", "unjournal", "release", "end 0 tray off"}, &NoSaveQuestion},
                      Press{"shiftCtrlLeftCancel", 1, 3, 2, true, {"hideMain"}, &NoSaveQuestion}),
    [](const ::testing::TestParamInfo<Press>& info) { return std::string(info.param.name); });

// The real button and window: which presses hide, which are used up.
class EndButtonOnTheWindow : public ::testing::Test
{
protected:
    // Declared before the app, which is built on these fakes and must be destroyed first.
    FakePlatform fakes;
    App app{fakes.platform()};
    QPushButton* b_end = app.F_main()->b_end();

    void SetUp() override
    {
        app.F_main()->show();
        // The mouse events below need a window that is really on the screen; if it does not
        // appear, the test body is not run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.F_main()));
    }
};

TEST_F(EndButtonOnTheWindow, APlainClickHidesAndACancelledShiftClickDoesNot)
{
    fakes.boxes.answers = {MessageBoxes::Cancel};
    // The press opens the question and the release follows after it is answered. Unless the press
    // was used up, that release would complete a click and hide the window.
    QTest::mouseClick(b_end, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(fakes.boxes.shown.size(), 1u);
    EXPECT_TRUE(app.F_main()->isVisible()) << "the question's press must not also hide";
    EXPECT_FALSE(b_end->isDown());

    // Ctrl alone asks nothing, so the number of questions stays at one and the click hides the
    // window.
    QTest::mouseClick(b_end, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(fakes.boxes.shown.size(), 1u);
    EXPECT_FALSE(app.F_main()->isVisible());
}

TEST_F(EndButtonOnTheWindow, TheCloseBoxHidesAndTheTrayMenuEntriesAreWired)
{
    app.F_main()->close();
    EXPECT_FALSE(app.F_main()->isVisible());
    // Cancel on the tray menu's exit without saving: hidden, still running.
    app.F_main()->show();
    fakes.boxes.answers = {MessageBoxes::Cancel};
    // The entry is looked up by its object name, so the name is part of what this test relies on.
    app.mnuTray()->findChild<QAction*>(QStringLiteral("mnuNo_SAVE_END"))->trigger();
    EXPECT_FALSE(app.F_main()->isVisible());
}

} // namespace
