#pragma once

#include "core/Services.h"

#include <QObject>
#include <QString>

class AlarmRows;
class Answer;
class Clock;
class NestingGuard;
class QDateTime;
class Sound;
struct AlarmState;

// The notification window as the alarm check drives it.
class AlarmNotificationView
{
public:
    virtual ~AlarmNotificationView() = default;
    /** Label1's text (lines joined by CR LF). */
    virtual void setMessage(const QString& text) = 0;
    /** Captions and state of the two buttons for a playing or a silent alarm. */
    virtual void setSoundButtons(bool playing) = 0;
    /** SetTopMost on the window: on top (1) or not (0); shows it in both cases. */
    virtual void setTopMost(int mode) = 0;
    virtual void showModeless() = 0;
    virtual void hideWindow() = 0;
};

// CheckAlarm: the clock caption, the once-a-minute comparison of the six rows,
// and the notification that plays the sound and waits for `Answer`.
class AlarmClock : public QObject, public AlarmCheckService
{
    Q_OBJECT
public:
    static constexpr int DefaultPollMs = 1000;
    // How far past the minute's start the check runs, so that the clock it
    // reads is surely in the new minute.
    static constexpr int MinuteMarginMs = 20;

    AlarmClock(AlarmState& state, AlarmRows& rows, Answer& answer, Clock& clock, Sound& sound, NestingGuard& guard,
               AlarmNotificationView& view, QObject* parent = nullptr);

    /** The Timer1 tick, the check at start-up and after the alarm dialog. May be
     *  entered again while a notification waits. */
    void CheckAlarm() override;

    /** How long from `t` until the check should run again: just past the start
     *  of the next minute, the only moment the caption or a row can change. */
    static int msToNextMinute(const QDateTime& t);
    int msToNextMinute() const;

    /** "hh:nn", with " ♪ON" while an alarm is on. */
    QString clockCaption() const;
    static QString minuteOf(const QDateTime& t);
    static QString notificationText(const QString& minute);
    /** A row is due in `minute` when it is enabled and its time names that minute. */
    bool isDue(int row, const QString& minute) const;
    bool anyDue(const QString& minute) const;

    /** How often a waiting notification looks at the clock for a later alarm. */
    void setPollInterval(int ms) { m_pollMs = ms; }
    /** Notifications waiting now (nested ones count each). */
    int waiting() const { return m_waiting; }

Q_SIGNALS:
    /** The clock button's caption. */
    void captionChanged(const QString& caption);
    /** The end of a notification changed the rows (Check1(0)). */
    void rowsChanged();

private:
    QString now() const;
    void refreshCaption();
    void startNotification();
    /** Waits for `Answer`; true when a later alarm asks for a restart instead. */
    bool waitForAnswer(const QString& notificationMinute);
    void endNotification();

    AlarmState& m_state;
    AlarmRows& m_rows;
    Answer& m_answer;
    Clock& m_clock;
    Sound& m_sound;
    NestingGuard& m_guard;
    AlarmNotificationView& m_view;
    int m_pollMs = DefaultPollMs;
    int m_waiting = 0;
};
