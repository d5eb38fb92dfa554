/*
 * Drives AlarmClock::CheckAlarm with a fake clock, sound and notification window and checks when
 * it rings, what it shows and what state it leaves. CheckAlarm does not return while a
 * notification waits, so a test plans the user's part beforehand: FakeView runs the callback
 * planned for that showing, which posts a zero timer, and the timer fires in the wait's event loop
 * to store an answer or move the clock. The expectations after the call then see the finished
 * alarm. A ring without a planned answer would keep the test waiting.
 */
#include "alarm/AlarmClock.h"

#include "Fakes.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Records what the notification window was told; `onShow` plays the user.
class FakeView : public AlarmNotificationView
{
public:
    // The text and button state as they stood at one showing; the view's own fields are
    // overwritten by the next.
    struct Shown
    {
        QString message;
        bool playing;
    };
    std::vector<Shown> shows;
    QString message;
    bool playing = false;
    bool visible = false;
    QList<int> topMost;
    std::vector<std::function<void()>> onShow; // one per show, in order

    void setMessage(const QString& text) override { message = text; }
    void setSoundButtons(bool p) override { playing = p; }
    // Shows the window in both modes, as SetTopMost does. A test that expects `visible` to be
    // false at the end therefore also checks that the window is hidden after its release with mode
    // 0.
    void setTopMost(int mode) override
    {
        topMost << mode;
        visible = true;
    }
    void showModeless() override
    {
        visible = true;
        shows.push_back({message, playing});
        const size_t n = shows.size() - 1;
        // A showing beyond the planned ones, or one whose entry is an empty function, is recorded
        // but gets no reaction.
        if (n < onShow.size() && onShow[n]) {
            onShow[n]();
        }
    }
    void hideWindow() override { visible = false; }
};

// The date is fixed, so a test that needs the next day builds its own QDateTime.
QDateTime at(int h, int m, int s = 0)
{
    return QDateTime(QDate(2024, 5, 1), QTime(h, m, s));
}

class AlarmClockTest : public ::testing::Test
{
protected:
    FakeSession fs;
    Session& s = fs.session;
    FakeView view;
    // Built from the session, the fakes and the view, so it has to be declared after them.
    AlarmClock clock{s.state, s.alarm, s.state.answer, fs.fakes.clock, fs.fakes.sound, fs.fakes.guard, view};
    QString caption;
    const QString wav = QStringLiteral("/sounds/Alarm.wav");

    void SetUp() override
    {
        QObject::connect(&clock, &AlarmClock::captionChanged, [this](const QString& c) { caption = c; });
        // The wait looks at the clock without delay, so a test that moves the time during a
        // notification gets its effect at once.
        clock.setPollInterval(0);
        // Ten seconds into the minute: a row set to 07:00:00 must match by its minute, not by the
        // exact second.
        fs.fakes.clock.current = at(7, 0, 10);
    }
    void setRow(int row, const QString& time, bool on = true)
    {
        s.state.AlarmTime[row] = time;
        s.alarm.Check1[row] = on ? 1 : 0;
        // Switches the alarm on with the first enabled row but never off again; a disabled row
        // leaves AlarmOn as it was.
        s.state.AlarmOn = s.state.AlarmOn || on;
    }
    // The user answers the n-th notification with `value`, after its wait began.
    void answerShow(size_t n, const QString& value)
    {
        // Growing the list fills the gaps with empty functions, so answers can be planned in any
        // order.
        if (view.onShow.size() <= n) {
            view.onShow.resize(n + 1);
        }
        // The answer is not set during showModeless itself, but when the wait's event loop runs.
        // Both lambdas copy `value`, because the caller's string may be gone by then.
        view.onShow[n] = [this, value] { QTimer::singleShot(0, [this, value] { s.state.answer.set(value); }); };
    }
    void setClock(const QDateTime& t) { fs.fakes.clock.current = t; }
};

// The check at 07:00:10 uses up the minute even though no row was set. The row added afterwards
// lights the caption's mark but has to stay silent at 07:00:30.
TEST_F(AlarmClockTest, ARowSetAfterTheMinutesCheckDoesNotRingInThatMinute)
{
    clock.CheckAlarm();
    setRow(1, QStringLiteral("07:00:00"));
    setClock(at(7, 0, 30));
    clock.CheckAlarm();
    EXPECT_TRUE(view.shows.empty());
    EXPECT_EQ(fs.fakes.sound.beeps, 0);
    EXPECT_EQ(caption, QStringLiteral("07:00 ♪ON"));
}

TEST_F(AlarmClockTest, TwoRowsWithOneTimeRingOnce)
{
    setRow(1, QStringLiteral("07:00:00"));
    setRow(3, QStringLiteral("07:00:00"));
    answerShow(0, QStringLiteral("cmd1"));
    clock.CheckAlarm();
    ASSERT_EQ(view.shows.size(), 1u);
    // One ring is three beeps; a second ring for row 3 would make six.
    EXPECT_EQ(fs.fakes.sound.beeps, 3);
    EXPECT_FALSE(view.visible);
    EXPECT_EQ(s.state.LastAlarmMinute, QStringLiteral("07:00"));
}

// Each case leaves one of the two switches off: the row's own check or the common AlarmOn.
struct SilentCase
{
    const char* name;
    bool rowChecked;
    bool alarmOn;
};

class AlarmClockSilentTest : public AlarmClockTest, public ::testing::WithParamInterface<SilentCase>
{
};

TEST_P(AlarmClockSilentTest, NeverRings)
{
    s.state.AlarmTime[2] = QStringLiteral("07:00:00");
    s.alarm.Check1[2] = GetParam().rowChecked ? 1 : 0;
    s.state.AlarmOn = GetParam().alarmOn;
    clock.CheckAlarm();
    EXPECT_TRUE(view.shows.empty());
    EXPECT_EQ(fs.fakes.sound.beeps, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, AlarmClockSilentTest,
                         ::testing::Values(SilentCase{"DisabledRow", false, true},
                                           SilentCase{"AlarmOnFalse", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlarmClockTest, TheMinutesAheadAlarmRingsOnce)
{
    setRow(0, QStringLiteral("07:00:00"));
    answerShow(0, QStringLiteral("cmd1"));
    clock.CheckAlarm();
    EXPECT_EQ(view.shows.size(), 1u);
    // Row 0 is the one that rings once: its check is cleared, and with no other row on AlarmOn
    // falls too.
    EXPECT_EQ(s.alarm.Check1[0], 0);
    EXPECT_FALSE(s.state.AlarmOn);
    EXPECT_EQ(caption, QStringLiteral("07:00"));

    // The same time the next day.
    setClock(at(8, 0));
    // Leaves the 07:00 minute first, so that the silence on the next day cannot come from the rule
    // of one ring per minute.
    clock.CheckAlarm();
    setClock(QDateTime(QDate(2024, 5, 2), QTime(7, 0)));
    // Switched on by hand, so only the cleared check of row 0 can keep the alarm silent.
    s.state.AlarmOn = true;
    clock.CheckAlarm();
    EXPECT_EQ(view.shows.size(), 1u);
}

// Row 0 is used up, but row 4 is still on and so keeps AlarmOn and the caption's mark.
TEST_F(AlarmClockTest, EndOfANotificationKeepsTheDailyRowsOn)
{
    setRow(0, QStringLiteral("07:00:00"));
    setRow(4, QStringLiteral("21:30:00"));
    int changed = 0;
    QObject::connect(&clock, &AlarmClock::rowsChanged, [&changed] { ++changed; });
    answerShow(0, QStringLiteral("cmd1"));
    clock.CheckAlarm();
    EXPECT_EQ(s.alarm.Check1[0], 0);
    EXPECT_EQ(s.alarm.Check1[4], 1);
    EXPECT_TRUE(s.state.AlarmOn);
    EXPECT_EQ(caption, QStringLiteral("07:00 ♪ON"));
    EXPECT_EQ(changed, 1);
    // Put on top for the wait and released once at its end.
    EXPECT_EQ(view.topMost, (QList<int>{1, 0}));
}

class AlarmClockNoWaveTest : public AlarmClockTest, public ::testing::WithParamInterface<const char*>
{
};

// A wave that cannot be played is replaced by three beeps with a pause of 500 between them, hence
// two sleeps and not three. The view is told that nothing plays before it shows.
TEST_P(AlarmClockNoWaveTest, BeepsThreeTimesAndOffersOneButton)
{
    s.alarm.wav_NAME = QString::fromUtf8(GetParam());
    setRow(1, QStringLiteral("07:00:00"));
    answerShow(0, QStringLiteral("cmd1"));
    clock.CheckAlarm();
    ASSERT_EQ(view.shows.size(), 1u);
    EXPECT_FALSE(view.shows[0].playing);
    EXPECT_EQ(fs.fakes.sound.beeps, 3);
    EXPECT_EQ(fs.fakes.sound.sleeps, (QList<int>{500, 500}));
    EXPECT_TRUE(fs.fakes.sound.played.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Paths, AlarmClockNoWaveTest, ::testing::Values("", "/no/such/file.wav"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, which a
                             // path does not keep to, so the index picks the name.
                             return info.index == 0 ? std::string("Empty") : std::string("Missing");
                         });

// The minute stands last in the text; the tests of restarted notifications rely on that with
// endsWith.
TEST_F(AlarmClockTest, TheNotificationTextNamesTheMinute)
{
    EXPECT_EQ(AlarmClock::notificationText(QStringLiteral("07:00")),
              QStringLiteral("【♪Nurevoよりお知らせ♪】\r\n\r\nアラーム設定時刻になりましたヨ♪\r\n\r\n\r\n"
                             "アラーム設定時刻： 07:00"));
}

struct AnswerCase
{
    const char* name;
    const char* answer;
    int stops;
};

class AlarmClockAnswerTest : public AlarmClockTest, public ::testing::WithParamInterface<AnswerCase>
{
};

// Each of the three answers ends the wait, as CheckAlarm returns; they differ only in whether the
// sound is stopped.
TEST_P(AlarmClockAnswerTest, OnlyCmd2StopsTheSound)
{
    // The fake plays only the files listed here; without this line the alarm would beep.
    fs.fakes.sound.openable << wav;
    s.alarm.wav_NAME = wav;
    setRow(1, QStringLiteral("07:00:00"));
    answerShow(0, QString::fromLatin1(GetParam().answer));
    clock.CheckAlarm();
    ASSERT_EQ(view.shows.size(), 1u);
    EXPECT_TRUE(view.shows[0].playing);
    EXPECT_EQ(fs.fakes.sound.played, QStringList{wav});
    EXPECT_EQ(fs.fakes.sound.beeps, 0);
    EXPECT_EQ(fs.fakes.sound.stops, GetParam().stops);
}

// "1" is what any message box of the program stores while the alarm waits.
INSTANTIATE_TEST_SUITE_P(Answers, AlarmClockAnswerTest,
                         ::testing::Values(AnswerCase{"KeepPlaying", "cmd1", 0}, AnswerCase{"Stop", "cmd2", 1},
                                           AnswerCase{"MessageBox", "1", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both alarms use the same view, so the button state left by the silent one at 07:00 must be set
// anew at 07:05.
TEST_F(AlarmClockTest, AfterASilentAlarmAPlayableOneOffersBothButtons)
{
    setRow(1, QStringLiteral("07:00:00"));
    setRow(2, QStringLiteral("07:05:00"));
    answerShow(0, QStringLiteral("cmd1"));
    answerShow(1, QStringLiteral("cmd1"));
    clock.CheckAlarm();
    fs.fakes.sound.openable << wav;
    s.alarm.wav_NAME = wav;
    setClock(at(7, 5));
    clock.CheckAlarm();
    ASSERT_EQ(view.shows.size(), 2u);
    EXPECT_FALSE(view.shows[0].playing);
    EXPECT_TRUE(view.shows[1].playing);
}

TEST_F(AlarmClockTest, ALaterAlarmRestartsTheWaitingNotification)
{
    fs.fakes.sound.openable << wav;
    s.alarm.wav_NAME = wav;
    setRow(1, QStringLiteral("07:00:00"));
    setRow(2, QStringLiteral("07:01:00"));
    // The first showing gets no answer, only a later clock. The wait itself then finds row 2, ends
    // the 07:00 notification and shows the 07:01 one within the same CheckAlarm call.
    view.onShow.push_back([this] { QTimer::singleShot(0, [this] { setClock(at(7, 1, 5)); }); });
    answerShow(1, QStringLiteral("cmd1"));
    clock.CheckAlarm();
    ASSERT_EQ(view.shows.size(), 2u);
    EXPECT_TRUE(view.shows[0].message.endsWith(QStringLiteral("07:00")));
    EXPECT_TRUE(view.shows[1].message.endsWith(QStringLiteral("07:01")));
    EXPECT_EQ(fs.fakes.sound.played, (QStringList{wav, wav}));
    EXPECT_EQ(fs.fakes.sound.stops, 1); // the restart's
    // The first notification is released before the second is put on top: a restart, not a
    // nesting.
    EXPECT_EQ(view.topMost, (QList<int>{1, 0, 1, 0}));
    EXPECT_EQ(s.state.LastAlarmMinute, QStringLiteral("07:01"));
    EXPECT_FALSE(view.visible);
}

// The alarm found during the wait has to count as rung for its own minute. If 23:59 were still the
// last minute after the call, the tick at 00:00:25 would ring row 2 again.
TEST_F(AlarmClockTest, ARowThatRestartedTheNotificationDoesNotRingAgainInItsMinute)
{
    fs.fakes.sound.openable << wav;
    s.alarm.wav_NAME = wav;
    setRow(1, QStringLiteral("23:59:00"));
    setRow(2, QStringLiteral("00:00:00"));
    setClock(at(23, 59, 40));
    view.onShow.push_back([this] { QTimer::singleShot(0, [this] { setClock(at(0, 0, 5)); }); });
    // Every later showing is answered, so that a wrong one fails instead of waiting.
    for (size_t n = 1; n < 5; ++n) {
        answerShow(n, QStringLiteral("cmd1"));
    }
    clock.CheckAlarm();
    ASSERT_EQ(view.shows.size(), 2u);
    EXPECT_TRUE(view.shows[1].message.endsWith(QStringLiteral("00:00")));
    // The timer's next ticks in that minute.
    setClock(at(0, 0, 25));
    clock.CheckAlarm();
    setClock(at(0, 0, 45));
    clock.CheckAlarm();
    EXPECT_EQ(view.shows.size(), 2u);
    EXPECT_EQ(caption, QStringLiteral("00:00 ♪ON"));
    // The next day the rows ring again.
    setClock(QDateTime(QDate(2024, 5, 2), QTime(23, 59, 5)));
    clock.CheckAlarm();
    EXPECT_EQ(view.shows.size(), 3u);
}

// CheckAlarm is called from inside the wait of an outer CheckAlarm, so two waits are open at once.
// The single "cmd2" ends the inner one and then the outer one.
TEST_F(AlarmClockTest, ANotificationFromTheTimerNestsAndOneAnswerEndsBoth)
{
    // Only the main window's timer may find the later alarm here.
    clock.setPollInterval(60 * 60 * 1000);
    setRow(1, QStringLiteral("07:00:00"));
    setRow(2, QStringLiteral("07:01:00"));
    setRow(0, QStringLiteral("07:00:00"));
    int deepest = 0;
    int guardDepth = 0;
    view.onShow.push_back([this] {
        QTimer::singleShot(0, [this] {
            setClock(at(7, 1));
            clock.CheckAlarm();
        });
    });
    // Measured while both waits are open. The locals can be captured by reference because the
    // outer CheckAlarm returns only after this timer has run.
    view.onShow.push_back([&, this] {
        QTimer::singleShot(0, [&, this] {
            deepest = clock.waiting();
            guardDepth = fs.fakes.guard.depth();
            s.state.answer.set(QStringLiteral("cmd2"));
        });
    });
    clock.CheckAlarm();
    EXPECT_EQ(view.shows.size(), 2u);
    EXPECT_EQ(deepest, 2);
    EXPECT_EQ(guardDepth, 2);
    EXPECT_EQ(clock.waiting(), 0);
    EXPECT_EQ(fs.fakes.guard.depth(), 0);
    // The outer call finishes last but must not put its older 07:00 back.
    EXPECT_EQ(s.state.LastAlarmMinute, QStringLiteral("07:01"));
    // Row 0 belongs to the outer alarm and is still cleared, although another alarm rang in
    // between.
    EXPECT_EQ(s.alarm.Check1[0], 0);
    EXPECT_EQ(fs.fakes.sound.stops, 2); // each end of a wait with "cmd2"
    // Two raises followed by two releases show the nesting; a restart would give 1, 0, 1, 0.
    EXPECT_EQ(view.topMost, (QList<int>{1, 1, 0, 0}));
    EXPECT_FALSE(view.visible);
}

TEST_F(AlarmClockTest, TheCaptionFollowsEveryCall)
{
    clock.CheckAlarm();
    EXPECT_EQ(caption, QStringLiteral("07:00"));
    // No row is set here: the caption's mark follows AlarmOn alone, and the caption is sent even
    // when nothing rings.
    s.state.AlarmOn = true;
    clock.CheckAlarm();
    EXPECT_EQ(caption, QStringLiteral("07:00 ♪ON"));
    setClock(at(23, 59));
    clock.CheckAlarm();
    EXPECT_EQ(caption, QStringLiteral("23:59 ♪ON"));
}

} // namespace
