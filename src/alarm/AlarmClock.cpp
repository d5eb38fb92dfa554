/*
 * Compares the clock with the alarm rows once a minute and, when one is due, rings, shows the
 * notification and waits in a nested event loop for an answer. CheckAlarm drives it: start, wait,
 * then either ring again for a later alarm or end. Because events keep running during the wait,
 * CheckAlarm can be entered again, so nested notifications share one Answer and one
 * LastAlarmMinute, and a single answer ends them all.
 */
#include "alarm/AlarmClock.h"

#include "core/AlarmRows.h"
#include "core/AppState.h"
#include "core/Text.h"
#include "platform/Clock.h"
#include "platform/NestingGuard.h"
#include "platform/Sound.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

AlarmClock::AlarmClock(AlarmState& state, AlarmRows& rows, Answer& answer, Clock& clock, Sound& sound,
                       NestingGuard& guard, AlarmNotificationView& view, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_rows(rows)
    , m_answer(answer)
    , m_clock(clock)
    , m_sound(sound)
    , m_guard(guard)
    , m_view(view)
{
}

QString AlarmClock::minuteOf(const QDateTime& t)
{
    return t.time().toString(QStringLiteral("HH:mm"));
}

int AlarmClock::msToNextMinute(const QDateTime& t)
{
    // At 12:00:59.990 this gives 60000 - 59990 + 20 = 30 ms; exactly on the minute it gives 60020.
    const QTime time = t.time();
    return 60000 - (time.second() * 1000 + time.msec()) + MinuteMarginMs;
}

int AlarmClock::msToNextMinute() const
{
    return msToNextMinute(m_clock.now());
}

QString AlarmClock::now() const
{
    return minuteOf(m_clock.now());
}

QString AlarmClock::clockCaption() const
{
    return now() + (m_state.AlarmOn ? QStringLiteral(" ♪ON") : QString());
}

void AlarmClock::refreshCaption()
{
    Q_EMIT captionChanged(clockCaption());
}

QString AlarmClock::notificationText(const QString& minute)
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("【♪Nurevoよりお知らせ♪】") + crlf + crlf + QStringLiteral("アラーム設定時刻になりましたヨ♪")
           + crlf + crlf + crlf + QStringLiteral("アラーム設定時刻： ") + minute;
}

bool AlarmClock::isDue(int row, const QString& minute) const
{
    // Only the first five characters of the stored time count, so it must start as HH:mm with
    // leading zeros to match.
    return m_rows.Check1[row] != 0 && text::leftChars(m_state.AlarmTime[row], 5) == minute;
}

bool AlarmClock::anyDue(const QString& minute) const
{
    if (!m_state.AlarmOn) {
        return false;
    }
    for (int i = 0; i < AlarmRows::Count; ++i) {
        if (isDue(i, minute)) {
            return true;
        }
    }
    return false;
}

void AlarmClock::CheckAlarm()
{
    refreshCaption();
    const QString minute = now();
    if (minute == m_state.LastAlarmMinute) {
        return;
    }
    // Stored before the wait, since a check entered from the nested loop in the same minute would
    // otherwise ring again.
    m_state.LastAlarmMinute = minute;
    if (!anyDue(minute)) {
        return;
    }
    for (;;) {
        startNotification();
        if (!waitForAnswer(now())) {
            break;
        }
        // A later alarm came due while this one waited: ring again for it.
        m_view.setTopMost(0);
        m_view.hideWindow();
        m_sound.stop();
    }
    endNotification();
}

void AlarmClock::startNotification()
{
    Sound& sound = m_sound;
    const QString path = m_rows.wav_NAME;
    const bool playing = sound.canOpen(path);
    if (playing) {
        sound.play(path);
    } else {
        sound.beep();
        sound.sleep(500);
        sound.beep();
        sound.sleep(500);
        sound.beep();
    }
    m_view.setMessage(notificationText(now()));
    m_view.setSoundButtons(playing);
    m_view.setTopMost(1);
    // An answer left from an earlier message box would make waitForAnswer return at once.
    m_answer.clear();
    m_view.showModeless();
}

bool AlarmClock::waitForAnswer(const QString& notificationMinute)
{
    Answer& answer = m_answer;
    if (!answer.isEmpty()) {
        return false;
    }
    bool restart = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(m_pollMs);
    // Any answer ends the wait: the notification's buttons and every message box
    // of the program store theirs in Answer.
    connect(&answer, &Answer::changed, &loop, [&loop](const QString& value) {
        // An emptied Answer is no reply, so a nested notification that clears it does not end this
        // wait.
        if (!value.isEmpty()) {
            loop.quit();
        }
    });
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!answer.isEmpty()) {
            loop.quit();
            return;
        }
        const QString minute = now();
        if (minute != notificationMinute && anyDue(minute)) {
            // The restart has compared this minute: the next check in it must
            // not ring the same row a second time.
            m_state.LastAlarmMinute = minute;
            // With a notification from 07:30 still waiting and a checked row at 07:45, the first
            // poll in 07:45 ends the loop here and CheckAlarm rings anew.
            restart = true;
            loop.quit();
        }
    });
    poll.start();
    ++m_waiting;
    {
        NestingGuard::Scope scope(m_guard);
        loop.exec();
    }
    --m_waiting;
    // An answer given meanwhile (also one that ended a nested notification)
    // ends this wait too, rather than ringing again.
    return restart && answer.isEmpty();
}

void AlarmClock::endNotification()
{
    m_view.setTopMost(0);
    m_view.hideWindow();
    AlarmState& st = m_state;
    // The minutes-ahead alarm rings once, whichever row rang.
    m_rows.Check1[0] = 0;
    // Worked out after row 0 is cleared and before the caption is refreshed, so the ♪ON mark shows
    // the new state.
    st.AlarmOn = m_rows.anyDailyChecked();
    m_rows.markChanged();
    refreshCaption();
    // Any other answer closes the notification but leaves the sound playing.
    if (m_answer.value() == QLatin1String("cmd2")) {
        m_sound.stop();
    }
    Q_EMIT rowsChanged();
}
