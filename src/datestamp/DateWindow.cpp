#include "datestamp/DateWindow.h"

#include "core/AppState.h"
#include "datestamp/DateTexts.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "widgets/Fonts.h"
#include "widgets/Twips.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QFont>
#include <QPushButton>

DateWindow::DateWindow(WindowState& state, Clock& clock, Clipboard& clipboard, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_clipboard(clipboard)
{
    setObjectName(QStringLiteral("f_DATA"));
    setWindowTitle(QStringLiteral("いろいろな様式日付"));
    // A fixed dialog frame with a close box only, kept out of the taskbar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(QIcon(QStringLiteral(":/nurevo.svg")));
    setFixedSize(twips::toPx(ClientWidth), twips::toPx(ClientHeight));

    Label1 = new QLabel(QStringLiteral("様式を選択して下さい。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twips::rect(120, 120, 2175, 255));
    Label1->setAlignment(Qt::AlignCenter);

    // Created first, so it is first in the tab order and has the focus.
    b_ESC = new QPushButton(QStringLiteral("キャンセル"), this);
    b_ESC->setObjectName(QStringLiteral("b_ESC"));
    b_ESC->setGeometry(twips::rect(120, 420, 2200, 375));
    b_ESC->setDefault(true);
    connect(b_ESC, &QPushButton::clicked, this, &DateWindow::hideWindow);

    // The texts of the day the window is created; only a new window has new ones.
    const QStringList texts = datetexts::captions(clock.now().date());
    // A fixed-pitch Gothic, so that full-width digits look as wide as they will paste.
    QFont fixed = font();
    fixed.setFamilies(fonts::fixedGothic());
    for (int i = 0; i < datetexts::Count; ++i) {
        auto* b = new QPushButton(texts.at(i), this);
        b->setFont(fixed);
        b->setObjectName(QStringLiteral("Command(%1)").arg(i));
        b->setGeometry(twips::rect(120, 1020 + 360 * i, 2200, 315));
        // A focused date button takes Enter itself; otherwise Enter is "キャンセル".
        b->setAutoDefault(true);
        connect(b, &QPushButton::clicked, this, [this, i] { dateClicked(i); });
        m_command[i] = b;
    }
    b_ESC->setFocus();
}

void DateWindow::hideWindow()
{
    m_state.DataShown = false;
    hide();
}

void DateWindow::reject()
{
    // Esc is the cancel button; the dialog's own reject would end a modal loop
    // we never run.
    hideWindow();
}

void DateWindow::dateClicked(int i)
{
    // Not cleared first: a picture on the clipboard stays beside the text.
    m_clipboard.setText(m_command[i]->text());
    hideWindow();
}

void DateWindow::closeEvent(QCloseEvent* event)
{
    hideWindow();
    m_closed = true;
    event->accept();
    // The next use builds the window again, with that day's texts.
    deleteLater();
}
