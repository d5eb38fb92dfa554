#include "palette/MainWindow.h"

#include "platform/Twips.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace {

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(twips::rect(l, t, w, h));
    b->setAutoDefault(false);
    return b;
}

QLabel* label(QWidget* parent, const QString& name, int l, int t, int w, int h)
{
    auto* lab = new QLabel(parent);
    lab->setObjectName(name);
    lab->setGeometry(twips::rect(l, t, w, h));
    // Clipboard texts are shown as typed, never as markup.
    lab->setTextFormat(Qt::PlainText);
    lab->setMouseTracking(true);
    return lab;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("F_main"));
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setWindowIcon(QIcon(QStringLiteral(":/nurevo.svg")));
    setMouseTracking(true);
    resize(twips::toPx(ClientWidth), twips::toPx(ClientHeight));

    static const int setLeft[] = {60, 720, 1380, 2040};
    static const char16_t* const setCaption[] = {u"（１）", u"（２）", u"（３）", u"（４）"};
    for (int i = 0; i < 4; ++i) {
        m_seting[i] = button(this, QStringLiteral("seting(%1)").arg(i + 1), QString::fromUtf16(setCaption[i]),
                             setLeft[i], 15, 615, 255);
    }
    b_itiran = button(this, QStringLiteral("b_itiran"), QStringLiteral("↓"), 2940, 0, 315, 255);
    b_help = button(this, QStringLiteral("b_help"), QStringLiteral("?"), 3465, 0, 255, 255);
    b_SETTEI = button(this, QStringLiteral("b_SETTEI"), QStringLiteral("!"), 3720, 0, 255, 255);
    b_end = button(this, QStringLiteral("b_end"), QStringLiteral("終了(&Q)"), 4020, 0, 1155, 255);
    b_Now = button(this, QStringLiteral("b_Now"), QStringLiteral("Now"), 5460, 0, 495, 255);
    b_Aao = button(this, QStringLiteral("b_Aao"), QStringLiteral("Ago"), 5460, 240, 495, 255);
    l_Now = label(this, QStringLiteral("l_Now"), 6000, 0, 1170, 210);
    l_Ago = label(this, QStringLiteral("l_Ago"), 6000, 240, 1170, 210);
    for (QLabel* l : {l_Now, l_Ago}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setAutoFillBackground(true);
        l->setBackgroundRole(QPalette::Base);
        l->setForegroundRole(QPalette::Text);
    }
    static const int cmdLeft[] = {60, 1080, 2100, 3120, 4140};
    for (int i = 0; i < 10; ++i) {
        m_command[i] = button(this, QStringLiteral("Command(%1)").arg(i + 1), QString(), cmdLeft[i % 5],
                              i < 5 ? 360 : 660, 1020, 300);
    }
    b_Time = button(this, QStringLiteral("b_Time"), QString(), 5460, 600, 1420, 315);
    b_HIDUKE = button(this, QStringLiteral("b_HIDUKE"), QStringLiteral("@"), 6900, 600, 255, 315);
    l_NAIYO = label(this, QStringLiteral("l_NAIYO"), 60, 1020, 7095, 255);
    l_NAIYO->setAutoFillBackground(true);
    l_NAIYO->setBackgroundRole(QPalette::Base);
    l_NAIYO->setForegroundRole(QPalette::Text);
    l_NAIYO->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::NoFrame);
    Line1->setAutoFillBackground(true);
    QPalette red = Line1->palette();
    red.setColor(QPalette::Window, QColor(0xFF, 0x00, 0x00));
    Line1->setPalette(red);
    Line1->setGeometry(twips::toPx(120), 0, twips::toPx(735 - 120), 2);
    Line1->raise();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(20000);
}

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        Q_EMIT backgroundRightPressed(event->globalPosition().toPoint());
    }
    QWidget::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    Q_EMIT backgroundMouseMoved();
    QWidget::mouseMoveEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The close box only hides the window; ending the program has its own paths.
    event->ignore();
    Q_EMIT closeBoxPressed();
}
