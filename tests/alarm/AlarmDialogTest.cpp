/*
 * Drives the alarm settings dialog through its real widgets, found by object name, with the clock
 * fixed at 09:05. Edits go from the widgets into s.alarm, and OK turns them into alarm times in
 * s.state and one checkAlarm call on the fake services. OpenAlarmSettings blocks until the dialog
 * closes, so a test queues its steps on a zero timer before calling it. Values that exist only
 * while the dialog is open are copied out there and compared afterwards.
 */
#include "alarm/AlarmDialog.h"

#include "Fakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class AlarmDialogTest : public ::testing::Test
{
protected:
    // Declaration order matters here: the dialog is built from parts of the session and from
    // services, so both must be constructed before it and destroyed after it.
    FakeSession fs;
    Session& s = fs.session;
    FakeServices services;
    AlarmDialog dialog{s.state, s.alarm, s.clock, s.guard, s.dialogs, s.ask, services};

    int checks() const { return services.count("checkAlarm"); }
    // Runs after the dialog member is constructed, so a test that expects 09:05 also shows that
    // the time is read on opening, not in the constructor.
    void SetUp() override { fs.fakes.clock.current = QDateTime(QDate(2024, 5, 1), QTime(9, 5)); }
    template <typename T> T* find(const QString& name) { return dialog.findChild<T*>(name); }
    QLineEdit* box(const char* name) { return find<QLineEdit>(QString::fromLatin1(name)); }
    // Opens the dialog modally; `inside` runs while it is shown, then OK.
    void openAndPress(const std::function<void()>& inside = {})
    {
        // Queued before the blocking call below, so it fires inside the dialog's own event loop.
        // With the dialog as context object, the callback is dropped if the dialog is destroyed
        // first.
        QTimer::singleShot(0, &dialog, [this, inside] {
            if (inside) {
                inside();
            }
            // The steps in `inside` may already have closed the dialog; a second OK would then
            // count one check too many.
            if (dialog.isVisible()) {
                find<QPushButton>(QStringLiteral("Command1"))->click();
            }
        });
        dialog.OpenAlarmSettings();
    }
};

TEST_F(AlarmDialogTest, TheMinutesListHoldsItsSixValuesOnceAfterSeveralOpenings)
{
    for (int i = 0; i < 3; ++i) {
        openAndPress([this] {
            // Enter in the editable box must not add to the list.
            QComboBox* combo = find<QComboBox>(QStringLiteral("Combo1"));
            combo->setEditText(QStringLiteral("7"));
            QTest::keyClick(combo, Qt::Key_Return);
        });
    }
    QComboBox* combo = find<QComboBox>(QStringLiteral("Combo1"));
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    EXPECT_EQ(items, (QStringList{QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("10"),
                                  QStringLiteral("15"), QStringLiteral("30"), QStringLiteral("60")}));
    // One check per opening, whether the Enter key or the helper's click closed the dialog.
    EXPECT_EQ(checks(), 3);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(AlarmDialogTest, EachOpeningShowsThreeMinutesAndRowZeroOff)
{
    // Leftovers from an earlier use: row 0 on and 30 minutes. Opening must replace them with off
    // and 3, or the values read below would still be these.
    s.alarm.Check1[0] = 1;
    s.alarm.Combo1 = QStringLiteral("30");
    QString combo;
    bool row0 = true;
    QString label4;
    bool timerRuns = false;
    openAndPress([&, this] {
        combo = find<QComboBox>(QStringLiteral("Combo1"))->currentText();
        row0 = find<QCheckBox>(QStringLiteral("Check1(0)"))->isChecked();
        label4 = dialog.Label4->text();
        timerRuns = dialog.Timer2->isActive();
    });
    EXPECT_EQ(combo, QStringLiteral("3"));
    EXPECT_FALSE(row0);
    EXPECT_EQ(label4, QStringLiteral("今 (09:05) から"));
    EXPECT_TRUE(timerRuns);
    // Timer2 runs only while the dialog is open: active in the callback above, stopped once
    // OpenAlarmSettings has returned.
    EXPECT_FALSE(dialog.Timer2->isActive());
}

TEST_F(AlarmDialogTest, TypedLettersNeverReachTheBoxes)
{
    dialog.show();
    QLineEdit* hour = box("Text1(2)");
    // Of these six characters only the 1 gets in. Then 2 fills the second place, 3 and 4 find the
    // box full, and Backspace turns "12" back into "1".
    QTest::keyClicks(hour, QStringLiteral("a1-b.+"));
    EXPECT_EQ(hour->text(), QStringLiteral("1"));
    QTest::keyClicks(hour, QStringLiteral("234"));
    EXPECT_EQ(hour->text(), QStringLiteral("12"));
    QTest::keyClick(hour, Qt::Key_Backspace);
    EXPECT_EQ(hour->text(), QStringLiteral("1"));

    QLineEdit* minute = box("Text2(4)");
    // Pasting bypasses single key presses, so letters from the clipboard need their own check.
    // Ctrl+A must not leave an "a" behind either.
    QApplication::clipboard()->setText(QStringLiteral("ab"));
    QTest::keyClick(minute, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(minute, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(minute->text(), QString());
    // The model follows the box while typing, without OK: row 2 holds what was left after the
    // Backspace.
    EXPECT_EQ(s.alarm.Text1[2], QStringLiteral("1"));
}

TEST_F(AlarmDialogTest, TheBoxesShowAndWriteTheRows)
{
    s.alarm.Text1[3] = QStringLiteral("07");
    s.alarm.Check1[3] = 1;
    s.alarm.wav_NAME = QStringLiteral("/a/B.wav");
    // The fields above were written straight into the model, so the widgets have to be refreshed
    // before they are read. The tick on row 5 below tests the other direction, widget to model.
    dialog.showModel();
    EXPECT_EQ(box("Text1(3)")->text(), QStringLiteral("07"));
    EXPECT_TRUE(find<QCheckBox>(QStringLiteral("Check1(3)"))->isChecked());
    EXPECT_EQ(box("wav_NAME")->text(), QStringLiteral("/a/B.wav"));
    find<QCheckBox>(QStringLiteral("Check1(5)"))->setChecked(true);
    EXPECT_EQ(s.alarm.Check1[5], 1);
    // The dialog itself is not shown in this test, so isVisible would be false for each box.
    // isVisibleTo asks whether the box would appear if the dialog did.
    EXPECT_FALSE(box("Text1(0)")->isVisibleTo(&dialog));
    EXPECT_EQ(box("Text1(3)")->alignment(), Qt::AlignCenter);
    EXPECT_EQ(box("Text1(3)")->maxLength(), 2);
}

TEST_F(AlarmDialogTest, TheChosenWaveShowsInItsBox)
{
    fs.fakes.dialogs.nextOpen = QStringLiteral("/Sounds/Chime.wav");
    find<QPushButton>(QStringLiteral("Wav_OPEN"))->click();
    EXPECT_EQ(box("wav_NAME")->text(), QStringLiteral("/Sounds/Chime.wav"));
}

// The parameter picks the way out: true for Esc, false for the close box.
class AlarmDialogCloseTest : public AlarmDialogTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(AlarmDialogCloseTest, CloseBoxAndEscBehaveAsOk)
{
    const bool esc = GetParam();
    auto closeIt = [this, esc] {
        if (esc) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            dialog.close();
        }
    };
    // Hour 24 is just past the last valid hour, so the first attempt to close is refused with a
    // message. After the box is set to 7, the second attempt succeeds and the empty minute counts
    // as 0, giving 07:00:00. The refused attempt makes no checkAlarm call, hence one check in
    // total.
    s.alarm.Text1[1] = QStringLiteral("24");
    fs.fakes.boxes.answers = {MessageBoxes::Ok};
    bool stayed = false;
    QTimer::singleShot(0, &dialog, [&, this] {
        closeIt();
        // Must be read between the two attempts, since the second one closes the dialog.
        stayed = dialog.isVisible() && dialog.Timer2->isActive();
        box("Text1(1)")->setText(QStringLiteral("7"));
        closeIt();
    });
    dialog.OpenAlarmSettings();
    EXPECT_TRUE(stayed);
    ASSERT_EQ(fs.fakes.boxes.shown.size(), 1u);
    EXPECT_EQ(fs.fakes.boxes.shown[0].text, QStringLiteral("セット番号 (1) の時間の設定が無効な値です"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(s.state.AlarmTime[1], QStringLiteral("07:00:00"));
    EXPECT_EQ(checks(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, AlarmDialogCloseTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("Esc") : std::string("CloseBox"); });

TEST_F(AlarmDialogTest, RowZeroShowsTheComputedTime)
{
    // Row 0 has to be set while the dialog is open, because opening switches it off and goes back
    // to 3 minutes. 09:05 plus 60 minutes is 10:05: the boxes get "10" and "5" without padding,
    // the stored time "10:05:00" with it.
    openAndPress([this] {
        find<QCheckBox>(QStringLiteral("Check1(0)"))->setChecked(true);
        find<QComboBox>(QStringLiteral("Combo1"))->setEditText(QStringLiteral("60"));
    });
    EXPECT_EQ(box("Text1(0)")->text(), QStringLiteral("10"));
    EXPECT_EQ(box("Text2(0)")->text(), QStringLiteral("5"));
    EXPECT_EQ(s.state.AlarmTime[0], QStringLiteral("10:05:00"));
    EXPECT_TRUE(s.state.AlarmOn);
}

} // namespace
