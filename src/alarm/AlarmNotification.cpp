#include "alarm/AlarmNotification.h"

#include "core/Answer.h"
#include "platform/TopMost.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

AlarmNotification::AlarmNotification(Answer& answer, QWidget* parent)
    : QDialog(parent)
    , m_answer(answer)
{
    setObjectName(QStringLiteral("f_Alarm"));
    setWindowTitle(QStringLiteral("アラーム時間になりました！"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(twips::toPx(ClientWidth), twips::toPx(ClientHeight));
    move(twips::toPx(Left), twips::toPx(Top));
    setSizeGripEnabled(false);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setGeometry(twips::rect(720, 300, 3615, 1275));

    Command1 = new QPushButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twips::rect(1020, 1800, 1500, 435));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, [this] { answerWith(QStringLiteral("cmd1")); });

    Command2 = new QPushButton(this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twips::rect(2700, 1800, 1500, 435));
    Command2->setAutoDefault(false);
    connect(Command2, &QPushButton::clicked, this, [this] { answerWith(QStringLiteral("cmd2")); });
}

void AlarmNotification::setMessage(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Label1->setText(shown);
}

void AlarmNotification::setSoundButtons(bool playing)
{
    if (playing) {
        Command1->setText(QStringLiteral("了解（音続）"));
        Command2->setText(QStringLiteral("了解（音止）"));
        Command2->setEnabled(true);
    } else {
        Command1->setText(QStringLiteral("了 解"));
        Command2->setText(QString());
        Command2->setEnabled(false);
    }
}

void AlarmNotification::chooseModality()
{
    if (isVisible()) {
        return;
    }
    // Above a modal window of ours (a dialog, a message box) a plain window
    // could be seen but not answered: then the notification is modal itself,
    // the newest modal window, and takes the input until it is answered.
    QWidget* modal = QApplication::activeModalWidget();
    setWindowModality(modal && modal != this ? Qt::ApplicationModal : Qt::NonModal);
}

void AlarmNotification::setTopMost(int mode)
{
    chooseModality();
    SetTopMost(this, mode);
}

void AlarmNotification::showModeless()
{
    chooseModality();
    show();
    raise();
    activateWindow();
    Command1->setFocus();
}

void AlarmNotification::hideWindow()
{
    hide();
}

QString AlarmNotification::closeAnswer() const
{
    return Command2->isEnabled() ? QStringLiteral("cmd2") : QStringLiteral("cmd1");
}

void AlarmNotification::answerWith(const QString& value)
{
    m_answer.set(value);
    hide();
}

void AlarmNotification::reject()
{
    answerWith(closeAnswer());
}

void AlarmNotification::closeEvent(QCloseEvent* event)
{
    // The wait ends only with an answer; hiding happens through it.
    event->ignore();
    if (isVisible()) {
        answerWith(closeAnswer());
    }
}

bool AlarmNotification::event(QEvent* event)
{
    if (event->type() == QEvent::WindowBlocked && isVisible()) {
        // A modal window opened while the alarm waits: come back above it as
        // the newest modal window, so the alarm stays answerable.
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && windowModality() != Qt::ApplicationModal) {
                hide();
                setWindowModality(Qt::ApplicationModal);
                show();
                raise();
                activateWindow();
            }
        });
    }
    return QDialog::event(event);
}
