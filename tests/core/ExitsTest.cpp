#include "core/Exits.h"

#include "Fakes.h"
#include "app/App.h"
#include "palette/MainWindow.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString SaveQuestion = QStringLiteral(
    "【常駐解除】\r\n\r\nこの作業により、通常通り変更を保存して、常駐を解除後、終了します。\r\nよろしいですか？");
const QString NoSaveQuestion = QStringLiteral("【変更を保存せず終了】\r\n\r\nこの作業により、起動開始からの設定やボタン"
                                              "の内容変更を保存しないで、終了します。\r\nよろしいですか？");

class ExitsTest : public ::testing::Test
{
protected:
    FakeSession fake;
    Session& s = fake.session;
    FakeMessageBoxes& boxes = fake.fakes.boxes;
    QStringList log;
    QList<FileFailure> failures;
    std::unique_ptr<Exits> exits;

    void SetUp() override
    {
        fake.fakes.tray.add(QStringLiteral("tip"));
        s.hooks.hideHistory = [this] { log << QStringLiteral("hideHistory"); };
        s.hooks.hideDateWindow = [this] { log << QStringLiteral("hideDate"); };
        s.hooks.releaseInstance = [this] { log << QStringLiteral("release"); };
        s.hooks.journalFlush = [this] { log << QStringLiteral("journal"); };
        s.hooks.journalRemove = [this] { log << QStringLiteral("unjournal"); };
        ExitActions a;
        a.stopEverything = [this] { log << QStringLiteral("stop"); };
        a.hideMain = [this] { log << QStringLiteral("hideMain"); };
        a.hideAllWindows = [this] { log << QStringLiteral("hideAll"); };
        a.writeFiles = [this] {
            log << QStringLiteral("write");
            return failures;
        };
        a.popupTrayMenu = [this](const QPoint& p) { log << QStringLiteral("menu %1,%2").arg(p.x()).arg(p.y()); };
        a.endProcess = [this](int code) {
            const QString tray = fake.fakes.tray.visible ? QStringLiteral("on") : QStringLiteral("off");
            log << QStringLiteral("end %1 tray %2").arg(code).arg(tray);
        };
        exits = std::make_unique<Exits>(s, std::move(a));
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
    s.settings.NoHideRIREKI_CHK = 1;
    exits->closeBoxPressed();
    EXPECT_EQ(log, (QStringList{"hideDate", "hideMain"}));
    EXPECT_TRUE(s.state.ItiranShown);
    EXPECT_FALSE(s.state.DataShown);
}

TEST_F(ExitsTest, SaveAllAndEndInOrderAndWithoutAQuestion)
{
    s.settings.NoHideRIREKI_CHK = 1;
    exits->SaveAllAndEnd(Exits::Origin::User);
    EXPECT_EQ(log, (QStringList{"stop", "hideHistory", "journal", "write", "unjournal", "release", "end 0 tray off"}));
    EXPECT_FALSE(s.state.ItiranShown);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ExitsTest, FailedFilesAreListedOnceAndTheProgramStillEnds)
{
    failures = {{QStringLiteral("nurevo_SET.ini"), QStringLiteral("No space left")},
                {QStringLiteral("nurevo_KAKO.txt"), QStringLiteral("No space left")}};
    exits->SaveAllAndEnd(Exits::Origin::User);
    // The journal stays for the next start to recover from.
    EXPECT_EQ(log, (QStringList{"stop", "hideHistory", "journal", "write", "hideAll", "release", "end 1 tray off"}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].style, 16);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("保存できませんでした")));
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("nurevo_SET.ini")));
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("nurevo_KAKO.txt")));
}

TEST_F(ExitsTest, FromOutsideFailuresGoToStandardErrorOnly)
{
    failures = {{QStringLiteral("nurevo_BUTTON.txt"), QStringLiteral("Permission denied")}};
    testing::internal::CaptureStderr();
    exits->SaveAllAndEnd(Exits::Origin::Outside);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("nurevo_BUTTON.txt"), std::string::npos);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(log.last(), QStringLiteral("end 1 tray off"));
}

TEST_F(ExitsTest, AnEndRequestedWhileTheFailureMessageIsOpenEndsAtOnce)
{
    failures = {{QStringLiteral("nurevo_SET.ini"), QStringLiteral("x")}};
    boxes.whileOpen = [this] { exits->SaveAllAndEnd(Exits::Origin::Outside); };
    exits->SaveAllAndEnd(Exits::Origin::User);
    EXPECT_EQ(log.count(QStringLiteral("write")), 1);
    EXPECT_EQ(log.count(QStringLiteral("release")), 1);
    EXPECT_EQ(log.indexOf(QStringLiteral("end 1 tray off")), log.indexOf(QStringLiteral("release")) + 1);
}

TEST_F(ExitsTest, ExitWithoutSavingAsksAndCancelHidesTheMainWindow)
{
    boxes.answers = {MessageBoxes::Cancel};
    exits->exitWithoutSaving();
    EXPECT_EQ(log, QStringList{"hideMain"});
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, NoSaveQuestion);
    EXPECT_EQ(boxes.shown[0].style, 33);
    EXPECT_TRUE(boxes.shown[0].title.isEmpty());
    EXPECT_EQ(s.state.answer.value(), QStringLiteral("2"));

    log.clear();
    exits->exitWithoutSaving();
    EXPECT_EQ(log, (QStringList{"stop", "unjournal", "release", "end 0 tray off"})) << "nothing is written";
    EXPECT_EQ(s.state.answer.value(), QStringLiteral("1"));
}

struct Press
{
    const char* name;
    int button;
    int shift;
    int answer;
    bool consumed;
    QStringList log;
    const QString* question;
};

void PrintTo(const Press& p, std::ostream* os)
{
    *os << p.name;
}

class EndButtonPress : public ExitsTest, public ::testing::WithParamInterface<Press>
{
};

TEST_P(EndButtonPress, OnlyShiftAndShiftCtrlLeftAskAndThePressIsThenUsedUp)
{
    const Press& p = GetParam();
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
    FakePlatform fakes;
    App app{fakes.platform()};
    QPushButton* b_end = app.F_main()->b_end;

    void SetUp() override
    {
        app.F_main()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.F_main()));
    }
};

TEST_F(EndButtonOnTheWindow, APlainClickHidesAndACancelledShiftClickDoesNot)
{
    fakes.boxes.answers = {MessageBoxes::Cancel};
    QTest::mouseClick(b_end, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(fakes.boxes.shown.size(), 1u);
    EXPECT_TRUE(app.F_main()->isVisible()) << "the question's press must not also hide";
    EXPECT_FALSE(b_end->isDown());

    QTest::mouseClick(b_end, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(fakes.boxes.shown.size(), 1u);
    EXPECT_FALSE(app.F_main()->isVisible());
}

TEST_F(EndButtonOnTheWindow, TheCloseBoxHidesAndTheTrayMenuEntriesAreWired)
{
    EXPECT_TRUE(app.session().hooks.SaveAllAndEnd);
    EXPECT_TRUE(app.session().hooks.exitWithoutSaving);
    app.F_main()->close();
    EXPECT_FALSE(app.F_main()->isVisible());
    // Cancel on the tray menu's exit without saving: hidden, still running.
    app.F_main()->show();
    fakes.boxes.answers = {MessageBoxes::Cancel};
    app.session().hooks.exitWithoutSaving();
    EXPECT_FALSE(app.F_main()->isVisible());
}

} // namespace
