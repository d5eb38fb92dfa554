/*
 * Tests the rules behind the alarm settings without a window. ApplyAlarmSettings turns the text
 * fields in s.alarm into padded times and an on flag in s.state, or shows a message and returns
 * false when a row is out of range. minutesAhead reduces whatever was typed to 0 to 1439 minutes,
 * which row 0 adds to the current time. ChooseWave takes a path from the file dialog, here a fake
 * that returns a prepared one. The clock stands at 23:50:40, so small offsets already cross
 * midnight.
 */
#include "alarm/AlarmSettings.h"

#include "Fakes.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AlarmSettingsTest : public ::testing::Test
{
protected:
    FakeSession fs;
    Session& s = fs.session;

    bool apply() { return AlarmSettings::ApplyAlarmSettings(s.state, s.alarm, s.clock, s.ask); }
    void SetUp() override { fs.fakes.clock.current = QDateTime(QDate(2024, 5, 1), QTime(23, 50, 40)); }
    // Rows are off by default: off rows are still converted and range-checked, and only the alarm
    // flag depends on the tick.
    void setRow(int row, const char* hour, const char* minute, bool on = false)
    {
        s.alarm.Text1[row] = QString::fromLatin1(hour);
        s.alarm.Text2[row] = QString::fromLatin1(minute);
        s.alarm.Check1[row] = on ? 1 : 0;
    }
};

// 23:50 plus 15 minutes is 24:05, which wraps to 00:05. The clock's 40 seconds are dropped, and
// the result is also written back to the row 0 fields without padding.
TEST_F(AlarmSettingsTest, MinutesAheadCarryPastMidnight)
{
    s.alarm.Check1[0] = 1;
    s.alarm.Combo1 = QStringLiteral("15");
    EXPECT_TRUE(apply());
    EXPECT_EQ(s.alarm.Text1[0], QStringLiteral("0"));
    EXPECT_EQ(s.alarm.Text2[0], QStringLiteral("5"));
    EXPECT_EQ(s.state.AlarmTime[0], QStringLiteral("00:05:00"));
    EXPECT_TRUE(s.state.AlarmOn);
    EXPECT_TRUE(fs.fakes.boxes.shown.empty());
}

TEST_F(AlarmSettingsTest, EmptyFieldsGiveMidnightAndNoAlarmOn)
{
    // A valid time on a row that is off: it is stored, but must not set AlarmOn. Row 1 is left
    // empty and becomes midnight.
    setRow(3, "7", "5");
    EXPECT_TRUE(apply());
    EXPECT_EQ(s.state.AlarmTime[1], QStringLiteral("00:00:00"));
    EXPECT_EQ(s.state.AlarmTime[3], QStringLiteral("07:05:00"));
    EXPECT_FALSE(s.state.AlarmOn);
}

struct InvalidCase
{
    const char* name;
    int row;
    const char* hour;
    const char* minute;
    const char* message;
};

// Found by GoogleTest through argument lookup, so a failure names the case instead of dumping the
// struct's bytes.
void PrintTo(const InvalidCase& c, std::ostream* os)
{
    *os << c.name;
}

class AlarmSettingsInvalidTest : public AlarmSettingsTest, public ::testing::WithParamInterface<InvalidCase>
{
};

TEST_P(AlarmSettingsInvalidTest, ShowsTheRowsErrorAndKeepsTheEarlierRows)
{
    const InvalidCase& c = GetParam();
    // A good row that is on, placed before most of the bad ones. When the case itself uses row 1,
    // the next call overwrites it.
    setRow(1, "6", "30", true);
    setRow(c.row, c.hour, c.minute, false);
    fs.fakes.boxes.answers = {MessageBoxes::Ok};
    EXPECT_FALSE(apply());
    ASSERT_EQ(fs.fakes.boxes.shown.size(), 1u);
    EXPECT_EQ(fs.fakes.boxes.shown[0].text, QString::fromUtf8(c.message));
    EXPECT_EQ(fs.fakes.boxes.shown[0].style, 48);
    EXPECT_EQ(fs.fakes.boxes.shown[0].title, QStringLiteral("アラーム設定エラー"));
    // The reply to the message box is left in the shared answer as text.
    EXPECT_EQ(s.state.answer.value(), QStringLiteral("1"));
    // Rows are handled in ascending order, so row 1 has been stored only if the bad row comes
    // after it. For rows 0 and 1 there is no earlier good row to check.
    if (c.row > 1) {
        EXPECT_EQ(s.state.AlarmTime[1], QStringLiteral("06:30:00"));
        EXPECT_TRUE(s.state.AlarmOn);
    }
}

// 24 and 60 are the first values past each range. Row 0 is off here, so its hour is not computed
// from Combo1, and the 30 in its hidden box is refused like that of another row.
INSTANTIATE_TEST_SUITE_P(
    Rows, AlarmSettingsInvalidTest,
    ::testing::Values(InvalidCase{"Hour24", 2, "24", "0", "セット番号 (2) の時間の設定が無効な値です"},
                      InvalidCase{"Minute60", 5, "23", "60", "セット番号 (5) の分の設定が無効な値です"},
                      InvalidCase{"HiddenRow0", 0, "30", "", "セット番号 (0) の時間の設定が無効な値です"},
                      InvalidCase{"FirstRow", 1, "7", "99", "セット番号 (1) の分の設定が無効な値です"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MinutesCase
{
    const char* name;
    const char* text;
    int minutes;
};

void PrintTo(const MinutesCase& c, std::ostream* os)
{
    *os << c.name << " \"" << c.text << '"';
}

class AlarmSettingsMinutesTest : public ::testing::TestWithParam<MinutesCase>
{
};

TEST_P(AlarmSettingsMinutesTest, OddMinutesGiveATimeOfDay)
{
    EXPECT_EQ(AlarmSettings::minutesAhead(QString::fromUtf8(GetParam().text)), GetParam().minutes);
}

// Results are taken modulo 1440: -5 gives 1435 and 1445 gives 5. Halves round to the even number,
// so 2.5 gives 2 but 3.5 gives 4. 1e20 does not fit a 64-bit integer, yet its exact remainder 640
// is expected, so the reduction has to come before a conversion to an integer. Text without a
// leading number, and numbers beyond a double's range, give 0.
INSTANTIATE_TEST_SUITE_P(Combo1, AlarmSettingsMinutesTest,
                         ::testing::Values(MinutesCase{"Listed", "60", 60}, MinutesCase{"NotANumber", "abc", 0},
                                           MinutesCase{"Empty", "", 0}, MinutesCase{"LeadingNumber", " 12分", 12},
                                           MinutesCase{"Negative", "-5", 1435},
                                           MinutesCase{"HalfToEvenDown", "2.5", 2},
                                           MinutesCase{"HalfToEvenUp", "3.5", 4}, MinutesCase{"OneDay", "1440", 0},
                                           MinutesCase{"MoreThanADay", "1445", 5},
                                           MinutesCase{"HugeWhole", "1e20", 640},
                                           MinutesCase{"BeyondDouble", "1e999", 0},
                                           MinutesCase{"Tiny", "1e-999", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AlarmSettingsMinutes, AnyNumberStaysWithinADay)
{
    // Only the range is checked. The list includes 2 to the power 63, one more than a signed
    // 64-bit integer holds, and the number just below the 32-bit minimum, where a careless
    // conversion would overflow.
    for (const char* t : {"1e300", "-1e300", "9223372036854775808", "-2147483649", "1e15"}) {
        const int m = AlarmSettings::minutesAhead(QString::fromLatin1(t));
        EXPECT_GE(m, 0) << t;
        EXPECT_LT(m, 1440) << t;
    }
}

TEST_F(AlarmSettingsTest, NegativeMinutesCountBackFromNow)
{
    s.alarm.Check1[0] = 1;
    // -60 becomes 1380 minutes ahead; 23:50 plus 1380 minutes wraps round to 22:50, the same as
    // going back one hour.
    s.alarm.Combo1 = QStringLiteral("-60");
    EXPECT_TRUE(apply());
    EXPECT_EQ(s.state.AlarmTime[0], QStringLiteral("22:50:00"));
}

TEST(AlarmSettingsText, Label4ShowsTheShortTime)
{
    // 59 seconds must be cut off, not rounded up to 09:06.
    EXPECT_EQ(AlarmSettings::label4Text(QDateTime(QDate(2024, 1, 2), QTime(9, 5, 59))),
              QStringLiteral("今 (09:05) から"));
}

class ChooseWaveTest : public AlarmSettingsTest
{
protected:
    QTemporaryDir dir;
    // Read while the fixture is constructed, before SetUp changes the process-wide current
    // directory.
    QString oldDir = QDir::currentPath();
    void SetUp() override
    {
        // This override replaces the base version, so the clock is set only if that is called
        // here.
        AlarmSettingsTest::SetUp();
        QDir::setCurrent(dir.path());
    }
    // Runs before the members are destroyed, so the temporary directory is no longer the current
    // one when it is removed, and later tests start where they should.
    void TearDown() override { QDir::setCurrent(oldDir); }
};

TEST_F(ChooseWaveTest, KeepsTheChosenPathAsItIs)
{
    s.alarm.wav_NAME = QStringLiteral("/old/Bell.wav");
    fs.fakes.dialogs.nextOpen = QStringLiteral("/home/ユーザー/Sounds/Chime.wav");
    AlarmSettings::ChooseWave(s.alarm, s.dialogs, nullptr);
    EXPECT_EQ(s.alarm.wav_NAME, QStringLiteral("/home/ユーザー/Sounds/Chime.wav"));
    // The previous choice and the current directory are passed to the file dialog as its starting
    // point.
    EXPECT_EQ(fs.fakes.dialogs.lastName, QStringLiteral("/old/Bell.wav"));
    EXPECT_EQ(fs.fakes.dialogs.lastDir, QDir::currentPath());
    EXPECT_EQ(fs.fakes.dialogs.lastFilter, QStringLiteral("Wav形式音楽ファイル (*.wav)"));
}

TEST_F(ChooseWaveTest, CancelLeavesThePathAndTheCurrentDirectory)
{
    s.alarm.wav_NAME = QStringLiteral("/old/Bell.wav");
    const QString before = QDir::currentPath();
    // An empty path is how the fake reports a cancelled dialog; it must not overwrite the old
    // path.
    fs.fakes.dialogs.nextOpen = QString();
    AlarmSettings::ChooseWave(s.alarm, s.dialogs, nullptr);
    EXPECT_EQ(s.alarm.wav_NAME, QStringLiteral("/old/Bell.wav"));
    EXPECT_EQ(QDir::currentPath(), before);
}

} // namespace
