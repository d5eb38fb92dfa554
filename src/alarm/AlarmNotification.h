#pragma once

#include "alarm/AlarmClock.h"

#include <QDeadlineTimer>
#include <QDialog>

class Answer;
class QLabel;
class QPushButton;

// f_Alarm, the notification of a due alarm. Created once and only hidden
// after use, so its buttons keep their state until the next alarm sets it.
class AlarmNotification : public QDialog, public AlarmNotificationView
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 4935;
    static constexpr int ClientHeight = 2400;
    static constexpr int Left = 3285;
    static constexpr int Top = 3510;

    AlarmNotification(Answer& answer, QWidget* parent = nullptr);

    void setMessage(const QString& text) override;
    void setSoundButtons(bool playing) override;
    void setTopMost(int mode) override;
    void showModeless() override;
    void hideWindow() override;

    /** The answer the close box and Esc give: the button that silences the
     *  alarm, "cmd2" while the sound plays, else "cmd1". */
    QString closeAnswer() const;

    QLabel* Label1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

    /** Every showing puts the frame at the designed place: the window manager
     *  would otherwise move a window shown again by its frame each time. */
    void setVisible(bool visible) override;

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;

private:
    void answerWith(const QString& value);
    void placeFrame();
    void checkPlace();
    void chooseModality();

    Answer& m_answer;
    // Corrections of the place left for the current showing, and until when.
    static constexpr int PlaceCheckMs = 2000;
    int m_placeChecks = 0;
    QDeadlineTimer m_placeUntil;
};
