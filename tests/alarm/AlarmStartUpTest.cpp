#include "app/App.h"

#include "AppFixture.h"
#include "Fakes.h"
#include "alarm/AlarmClock.h"
#include "alarm/AlarmNotification.h"
#include "palette/MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// An alarm due in the start-up minute rings inside StartUp, before the tray
// icon exists and while the main window is hidden; start-up goes on after the
// answer.
class AlarmStartUpTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        fakes.clock.current = QDateTime(QDate(2024, 5, 1), QTime(9, 5, 7));
        fakes.clipboard.text = QStringLiteral("今の内容");
    }
    void loadRow(int row, const QString& time, int check)
    {
        leaveDataFiles([row, time, check](Session& last) {
            last.state.AlarmTime[row] = time;
            last.alarm.Check1[row] = check;
        });
    }
};

TEST_F(AlarmStartUpTest, ADueAlarmRingsBeforeTheTrayIconAndHoldsStartUp)
{
    loadRow(2, QStringLiteral("09:05:00"), 1);
    auto* notification = app->f_Alarm();
    ASSERT_NE(notification, nullptr);
    bool shown = false;
    bool trayDuring = true;
    bool mainDuring = true;
    QString clockDuring;
    QStringList historyDuring;
    QString nowDuring;
    QTimer::singleShot(0, notification, [&, this] {
        shown = notification->isVisible();
        trayDuring = fakes.tray.visible;
        mainDuring = app->F_main()->isVisible();
        clockDuring = app->F_main()->b_Time()->text();
        historyDuring = compacttext::toStrings(s().history.items());
        nowDuring = s().nowAgo.now();
        // Answers whatever was shown, so start-up never waits for ever.
        s().state.answer.set(QStringLiteral("cmd1"));
    });
    app->StartUp();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(trayDuring);
    EXPECT_FALSE(mainDuring);
    EXPECT_EQ(clockDuring, QStringLiteral("09:05 ♪ON"));
    EXPECT_EQ(historyDuring, QStringList{QStringLiteral("今の内容")});
    EXPECT_EQ(nowDuring, QStringLiteral("今の内容"));
    EXPECT_EQ(fakes.sound.beeps, 3);

    EXPECT_FALSE(notification->isVisible());
    EXPECT_TRUE(fakes.tray.visible);
    EXPECT_EQ(s().state.LastAlarmMinute, QStringLiteral("09:05"));
    EXPECT_EQ(app->F_main()->b_Time()->text(), QStringLiteral("09:05 ♪ON"));
    EXPECT_EQ(s().nowAgo.now(), QStringLiteral("今の内容"));
}

TEST_F(AlarmStartUpTest, WithoutADueAlarmStartUpOnlySetsTheClock)
{
    loadRow(2, QStringLiteral("09:06:00"), 1);
    app->StartUp();
    EXPECT_EQ(fakes.sound.beeps, 0);
    EXPECT_FALSE(app->f_Alarm()->isVisible());
    EXPECT_EQ(app->F_main()->b_Time()->text(), QStringLiteral("09:05 ♪ON"));
    EXPECT_EQ(s().state.LastAlarmMinute, QStringLiteral("09:05"));
    EXPECT_TRUE(fakes.tray.visible);
}

// The check wakes at each minute's start, not every few seconds: the caption
// turns and a row due in the new minute rings in it, once.
TEST_F(AlarmStartUpTest, TheCheckRunsAtEachMinutesStartAndCatchesTheAlarmDueThen)
{
    loadRow(2, QStringLiteral("09:06:00"), 1);
    fakes.clock.current = QDateTime(QDate(2024, 5, 1), QTime(9, 5, 59, 900));
    app->StartUp();
    QTimer* timer = app->F_main()->Timer1();
    ASSERT_TRUE(timer->isActive());
    // Armed from the clock of that moment, so the interval is exact; the time left is not.
    EXPECT_EQ(timer->interval(), 100 + AlarmClock::MinuteMarginMs) << "due just after 09:06:00";
    EXPECT_EQ(fakes.sound.beeps, 0);

    fakes.clock.current = QDateTime(QDate(2024, 5, 1), QTime(9, 6, 0, AlarmClock::MinuteMarginMs));
    int shows = 0;
    QString clockDuring;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&, this] {
        if (app->f_Alarm()->isVisible()) {
            ++shows;
            clockDuring = app->F_main()->b_Time()->text();
            s().state.answer.set(QStringLiteral("cmd1"));
        }
    });
    answer.start(5);
    QElapsedTimer waited;
    waited.start();
    while (fakes.sound.beeps < 3 && waited.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    answer.stop();
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(fakes.sound.beeps, 3);
    EXPECT_EQ(clockDuring, QStringLiteral("09:06 ♪ON"));
    EXPECT_EQ(s().state.LastAlarmMinute, QStringLiteral("09:06"));
    EXPECT_TRUE(timer->isActive());
    EXPECT_GT(timer->remainingTime(), 50000) << "next at 09:07:00";
}

// Nothing rings at start-up, so the notification is not built then; the first
// alarm that rings later builds it and shows it as usual.
TEST_F(AlarmStartUpTest, TheNotificationIsBuiltWhenAnAlarmFirstRings)
{
    loadRow(2, QStringLiteral("09:06:00"), 1);
    fakes.clock.current = QDateTime(QDate(2024, 5, 1), QTime(9, 5, 59, 900));
    app->StartUp();
    EXPECT_EQ(app->F_main()->findChild<AlarmNotification*>(), nullptr);

    fakes.clock.current = QDateTime(QDate(2024, 5, 1), QTime(9, 6, 0, AlarmClock::MinuteMarginMs));
    bool shown = false;
    QString message;
    QTimer answer;
    QElapsedTimer waited;
    waited.start();
    // Looked for, not asked for: asking would build it. Answered in any case
    // after a while, so that a notification never shown cannot hold the test.
    QObject::connect(&answer, &QTimer::timeout, [&, this] {
        auto* notification = app->F_main()->findChild<AlarmNotification*>();
        if (notification && notification->isVisible()) {
            shown = true;
            message = notification->Label1->text();
            s().state.answer.set(QStringLiteral("cmd1"));
        } else if (waited.elapsed() > 2000) {
            s().state.answer.set(QStringLiteral("cmd1"));
        }
    });
    answer.start(5);
    while (fakes.sound.beeps < 3 && waited.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    answer.stop();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(message.contains(QStringLiteral("09:06"))) << message.toStdString();
    EXPECT_EQ(fakes.sound.beeps, 3);
    ASSERT_NE(app->F_main()->findChild<AlarmNotification*>(), nullptr);
    EXPECT_FALSE(app->F_main()->findChild<AlarmNotification*>()->isVisible());
}

TEST(AlarmMinute, TheNextCheckIsJustPastTheNextMinutesStart)
{
    struct Case
    {
        QTime at;
        int ms;
    };
    for (const Case& c : {Case{QTime(9, 5, 0, 0), 60000}, Case{QTime(9, 5, 59, 999), 1},
                          Case{QTime(23, 59, 30, 500), 29500}, Case{QTime(9, 5, 0, 20), 59980}}) {
        EXPECT_EQ(AlarmClock::msToNextMinute(QDateTime(QDate(2024, 5, 1), c.at)), c.ms + AlarmClock::MinuteMarginMs)
            << c.at.toString("hh:mm:ss.zzz").toStdString();
    }
}

} // namespace
