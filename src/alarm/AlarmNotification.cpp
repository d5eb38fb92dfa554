#include "alarm/AlarmNotification.h"

#include "core/Answer.h"
#include "widgets/TopMost.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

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

void AlarmNotification::placeFrame()
{
    // The frame's own place, as at the first showing: a client position would
    // be shifted by whatever frame the toolkit or the window manager assumes
    // for a hidden window.
    const QPoint designed(twips::toPx(Left), twips::toPx(Top));
    if (QWindow* window = windowHandle()) {
        window->setFramePosition(designed);
    } else {
        move(designed);
    }
}

void AlarmNotification::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        placeFrame();
        // Some window managers still put a window shown again one frame off:
        // the place is checked as it arrives and a moment later, for a short
        // while only, so that the user can still move the window.
        m_placeChecks = 3;
        m_placeUntil.setRemainingTime(PlaceCheckMs);
        QTimer::singleShot(PlaceCheckMs / 4, this, [this] { checkPlace(); });
    }
    QDialog::setVisible(visible);
}

void AlarmNotification::checkPlace()
{
    if (m_placeChecks <= 0 || m_placeUntil.hasExpired() || !isVisible()) {
        return;
    }
    if (frameGeometry().topLeft() != QPoint(twips::toPx(Left), twips::toPx(Top))) {
        --m_placeChecks;
        placeFrame();
    }
}

void AlarmNotification::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Not from inside the window manager's move: on the next turn of the loop.
    QTimer::singleShot(0, this, [this] { checkPlace(); });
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
