/*
 * Checks how the alarm notification reports the user's choice: its buttons, Esc and the close box
 * leave "cmd1" or "cmd2" in the Answer the window was built with. setSoundButtons decides the
 * captions and which answer closing stands for. setTopMost and showModeless are tested against
 * modal windows opened before and after the notification, since either order could leave it unable
 * to take input.
 */
#include "alarm/AlarmNotification.h"

#include "core/Answer.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AlarmNotificationTest : public ::testing::Test
{
protected:
    // Declared before the window, which is constructed with it and so must not outlive it.
    Answer answer;
    AlarmNotification window{answer};
};

TEST_F(AlarmNotificationTest, ButtonsForAPlayingAndASilentAlarm)
{
    // Both states are set on the same window, so the silent state must undo what the playing one
    // left: Command2 loses its caption and is disabled.
    window.setSoundButtons(true);
    EXPECT_EQ(window.Command1->text(), QStringLiteral("了解（音続）"));
    EXPECT_EQ(window.Command2->text(), QStringLiteral("了解（音止）"));
    EXPECT_TRUE(window.Command2->isEnabled());
    window.setSoundButtons(false);
    EXPECT_EQ(window.Command1->text(), QStringLiteral("了 解"));
    EXPECT_EQ(window.Command2->text(), QString());
    EXPECT_FALSE(window.Command2->isEnabled());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("アラーム時間になりました！"));
}

// One way of closing: `playing` sets the buttons, `esc` picks Esc over the close box, and `answer`
// is the text expected in the Answer.
struct CloseCase
{
    const char* name;
    bool playing;
    bool esc;
    const char* answer;
};

class AlarmNotificationCloseTest : public AlarmNotificationTest, public ::testing::WithParamInterface<CloseCase>
{
};

// While sound plays, closing counts as Command2, which stops it. For a silent alarm Command2 is
// disabled, so closing counts as Command1.
TEST_P(AlarmNotificationCloseTest, ClosingAnswersWithTheSilencingButton)
{
    window.setSoundButtons(GetParam().playing);
    window.showModeless();
    if (GetParam().esc) {
        QTest::keyClick(&window, Qt::Key_Escape);
    } else {
        window.close();
    }
    EXPECT_EQ(answer.value(), QString::fromLatin1(GetParam().answer));
    EXPECT_FALSE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Ways, AlarmNotificationCloseTest,
                         ::testing::Values(CloseCase{"PlayingCloseBox", true, false, "cmd2"},
                                           CloseCase{"PlayingEsc", true, true, "cmd2"},
                                           CloseCase{"SilentCloseBox", false, false, "cmd1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlarmNotificationTest, EnterAnswersWithTheFirstButton)
{
    window.setSoundButtons(true);
    window.showModeless();
    // Enter keeps the sound going, unlike Esc, which gives "cmd2" in the same playing state.
    QTest::keyClick(window.Command1, Qt::Key_Return);
    EXPECT_EQ(answer.value(), QStringLiteral("cmd1"));
}

TEST_F(AlarmNotificationTest, AboveAModalWindowItIsModalItself)
{
    // With no modal window open the notification stays modeless, so the rest of the program
    // remains usable.
    window.setTopMost(1);
    EXPECT_FALSE(window.isModal());
    window.hideWindow();

    QDialog modal;
    // An application-modal window blocks input to the program's other windows. show() is used
    // because exec() would not return to the test.
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    // Called again because the modal window has appeared since the first call; now the
    // notification must become modal to stay usable above it.
    window.setTopMost(1);
    window.showModeless();
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(window.isVisible());
    window.Command1->click();
    EXPECT_EQ(answer.value(), QStringLiteral("cmd1"));
    modal.hide();
}

TEST_F(AlarmNotificationTest, AModalWindowOpenedLaterDoesNotBlockIt)
{
    window.setSoundButtons(true);
    window.setTopMost(1);
    window.showModeless();
    QDialog modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    // Lets queued events run, so that the notification can react to the new modal window before it
    // is examined.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
    // This is the real proof that the user can reach the notification. The click() below is a
    // direct call that would work even on a blocked window.
    EXPECT_EQ(QApplication::activeModalWidget(), &window);
    window.Command2->click();
    EXPECT_EQ(answer.value(), QStringLiteral("cmd2"));
    modal.hide();
}

} // namespace
