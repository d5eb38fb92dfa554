#pragma once

#include "alarm/AlarmClock.h"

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

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void answerWith(const QString& value);
    void chooseModality();

    Answer& m_answer;
};
