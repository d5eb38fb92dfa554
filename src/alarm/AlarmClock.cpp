#include "alarm/AlarmClock.h"

#include "core/Session.h"
#include "core/Text.h"
#include "platform/Clock.h"
#include "platform/NestingGuard.h"
#include "platform/Sound.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

AlarmClock::AlarmClock(Session& session, AlarmNotificationView& view, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_view(view)
{
}

QString AlarmClock::minuteOf(const QDateTime& t)
{
    return t.time().toString(QStringLiteral("HH:mm"));
}

QString AlarmClock::now() const
{
    return minuteOf(m_session.clock.now());
}

QString AlarmClock::clockCaption() const
{
    return now() + (m_session.state.AlarmOn ? QStringLiteral(" ♪ON") : QString());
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
    return m_session.alarm.Check1[row] != 0 && text::leftChars(m_session.state.AlarmTime[row], 5) == minute;
}

bool AlarmClock::anyDue(const QString& minute) const
{
    if (!m_session.state.AlarmOn) {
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
    if (minute == m_session.state.LastAlarmMinute) {
        return;
    }
    m_session.state.LastAlarmMinute = minute;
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
        m_session.sound.stop();
    }
    endNotification();
}

void AlarmClock::startNotification()
{
    Sound& sound = m_session.sound;
    const QString path = m_session.alarm.wav_NAME;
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
    m_session.state.answer.clear();
    m_view.showModeless();
}

bool AlarmClock::waitForAnswer(const QString& notificationMinute)
{
    Answer& answer = m_session.state.answer;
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
            restart = true;
            loop.quit();
        }
    });
    poll.start();
    ++m_waiting;
    {
        NestingGuard::Scope scope(m_session.guard);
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
    AppState& st = m_session.state;
    // The minutes-ahead alarm rings once, whichever row rang.
    m_session.alarm.Check1[0] = 0;
    st.AlarmOn = m_session.alarm.anyDailyChecked();
    m_session.alarm.markChanged();
    refreshCaption();
    if (st.answer.value() == QLatin1String("cmd2")) {
        m_session.sound.stop();
    }
    Q_EMIT rowsChanged();
}
