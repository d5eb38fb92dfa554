#include "palette/MainWindow.h"

#include "core/Text.h"
#include "palette/SetButtons.h"
#include "palette/SnippetButton.h"
#include "palette/HoverTexts.h"
#include "palette/WrapLabel.h"
#include "widgets/Controls.h"
#include "widgets/Fonts.h"
#include "widgets/Twips.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace {

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h)
{
    QPushButton* b = placedButton(parent, name, caption, l, t, w, h);
    // Every mouse move over a control has its description.
    b->setMouseTracking(true);
    return b;
}

QLabel* label(QWidget* parent, const QString& name, int l, int t, int w, int h)
{
    // A hash or a long ID shows its beginning, also where it follows a heading.
    auto* lab = new WrapLabel(parent);
    lab->setObjectName(name);
    lab->setGeometry(twips::rect(l, t, w, h));
    // Clipboard texts are shown as typed, never as markup.
    lab->setTextFormat(Qt::PlainText);
    lab->setMouseTracking(true);
    lab->setAutoFillBackground(true);
    lab->setBackgroundRole(QPalette::Base);
    lab->setForegroundRole(QPalette::Text);
    return lab;
}

QPushButton* snippetButton(QWidget* parent, int i, int l, int t)
{
    auto* b = new SnippetButton(parent);
    b->setObjectName(QStringLiteral("Command(%1)").arg(i));
    b->setGeometry(twips::rect(l, t, 1020, 300));
    b->setAutoDefault(false);
    b->setMouseTracking(true);
    return b;
}

QFont snippetFont(const QFont& base)
{
    QFont f = base;
    f.setFamilies(fonts::gothic());
    f.setPointSizeF(8.25);
    return f;
}

// A prefix that lays out quickly however long the text is: the strip shows
// only a few lines anyway.
static_assert(hover::NowAgoChars >= MainWindow::StripMaxChars, "the strip shows all it would of the Now text");
QString boundedPrefix(const QString& text)
{
    QString out = text::leftChars(text, MainWindow::StripMaxChars);
    qsizetype from = 0;
    for (int line = 0; line < MainWindow::StripMaxLines; ++line) {
        from = out.indexOf(QLatin1Char('\n'), from);
        if (from < 0) {
            return out;
        }
        ++from;
    }
    out.truncate(from);
    return out;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("F_main"));
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setWindowIcon(QIcon(QStringLiteral(":/nurevo.svg")));
    setMouseTracking(true);

    static const char16_t* const setCaption[] = {u"（１）", u"（２）", u"（３）", u"（４）"};
    for (int i = 0; i < setbuttons::Count; ++i) {
        m_seting[i] = button(this, QStringLiteral("seting(%1)").arg(i + 1), QString::fromUtf16(setCaption[i]),
                             setbuttons::Left[i], setbuttons::Top, setbuttons::Width, setbuttons::Height);
    }
    m_b_itiran = button(this, QStringLiteral("b_itiran"), QStringLiteral("↓"), 2940, 0, 315, 255);
    m_b_help = button(this, QStringLiteral("b_help"), QStringLiteral("?"), 3465, 0, 255, 255);
    m_b_SETTEI = button(this, QStringLiteral("b_SETTEI"), QStringLiteral("!"), 3720, 0, 255, 255);
    m_b_end = button(this, QStringLiteral("b_end"), QStringLiteral("終了(&Q)"), 4020, 0, 1155, 255);
    m_b_Now = button(this, QStringLiteral("b_Now"), QStringLiteral("Now"), 5460, 0, 495, 255);
    m_b_Aao = button(this, QStringLiteral("b_Aao"), QStringLiteral("Ago"), 5460, 240, 495, 255);
    m_l_Now = label(this, QStringLiteral("l_Now"), 6000, 0, 1170, 210);
    m_l_Ago = label(this, QStringLiteral("l_Ago"), 6000, 240, 1170, 210);
    for (QLabel* l : {m_l_Now, m_l_Ago}) {
        // Centred across, from the top down: a text that wraps keeps its first line whole.
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setWordWrap(true);
    }
    static const int cmdLeft[] = {60, 1080, 2100, 3120, 4140};
    const QFont small = snippetFont(font());
    for (int i = 0; i < 10; ++i) {
        m_command[i] = snippetButton(this, i + 1, cmdLeft[i % 5], i < 5 ? 360 : 660);
        m_command[i]->setFont(small);
    }
    m_b_Time = button(this, QStringLiteral("b_Time"), QString(), 5460, 600, 1420, 315);
    m_b_HIDUKE = button(this, QStringLiteral("b_HIDUKE"), QStringLiteral("@"), 6900, 600, 255, 315);
    m_l_NAIYO = label(this, QStringLiteral("l_NAIYO"), 60, 1020, 7095, 255);
    m_l_NAIYO->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_l_NAIYO->setWordWrap(true);
    // A screen reader says the word for what a bare symbol stands for.
    m_b_itiran->setAccessibleName(QStringLiteral("履歴一覧"));
    m_b_help->setAccessibleName(QStringLiteral("ヘルプ"));
    m_b_SETTEI->setAccessibleName(QStringLiteral("設定"));
    m_b_HIDUKE->setAccessibleName(QStringLiteral("日付"));

    m_Line1 = new QFrame(this);
    m_Line1->setObjectName(QStringLiteral("Line1"));
    m_Line1->setFrameShape(QFrame::NoFrame);
    m_Line1->setAutoFillBackground(true);
    // A drawn line, not a control: the mouse sees what lies beneath it.
    m_Line1->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette red = m_Line1->palette();
    red.setColor(QPalette::Window, QColor(0xFF, 0x00, 0x00));
    m_Line1->setPalette(red);
    placeLine1(120, 735);
    m_Line1->raise();

    m_Timer1 = new QTimer(this);
    m_Timer1->setObjectName(QStringLiteral("Timer1"));
    // Armed for each minute's start by its owner: between two, the caption
    // and the alarm rows' minute cannot change, so waking would do nothing.
    m_Timer1->setSingleShot(true);
    m_Timer1->setTimerType(Qt::PreciseTimer);

    // The width never changes; the short height shows both snippet rows and hides the strip.
    setMinimumSize(twips::toPx(ClientWidth), twips::toPx(ClientHeightShort));
    setMaximumWidth(twips::toPx(ClientWidth));
    resize(twips::toPx(ClientWidth), twips::toPx(ClientHeight));
    fitStrip();
    // Until a settings file places it (there is none, or it ends early), the
    // window stands centred, and a window never shown is saved there too.
    const QSize screen = twips::screenSize();
    move(twips::toPx((screen.width() - (ClientWidth + twips::FrameWidth)) / 2),
         twips::toPx((screen.height() - (ClientHeight + twips::FrameHeight)) / 2));
}

QList<QWidget*> MainWindow::controls() const
{
    QList<QWidget*> list;
    for (QPushButton* b : m_seting) {
        list << b;
    }
    list << m_b_itiran << m_b_help << m_b_SETTEI << m_b_end << m_b_Now << m_b_Aao << m_l_Now << m_l_Ago;
    for (QPushButton* b : m_command) {
        list << b;
    }
    list << m_b_Time << m_b_HIDUKE << m_l_NAIYO;
    return list;
}

void MainWindow::applyHeight(bool option2)
{
    resize(twips::toPx(ClientWidth), twips::toPx(option2 ? ClientHeightStrip : ClientHeightShort));
}

void MainWindow::setStripText(const QString& text)
{
    const QString shown = boundedPrefix(text);
    if (m_l_NAIYO->text() != shown) {
        m_l_NAIYO->setText(shown);
    }
}

void MainWindow::placeLine1(int x1, int x2)
{
    // Two pixels wide along the client's top edge.
    m_Line1->setGeometry(twips::toPx(x1), 0, twips::toPx(x2 - x1), 2);
}

void MainWindow::fitStrip()
{
    const int strip = twips::fromPx(height()) - StripOffset;
    // Too short a window leaves the strip as it was: it lies below the client area then.
    if (strip >= 0) {
        m_l_NAIYO->resize(m_l_NAIYO->width(), twips::toPx(strip));
    }
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    Q_EMIT moved();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The window offers no maximizing, but some window managers (openbox)
    // maximize it all the same: give it its own size back.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        QTimer::singleShot(0, this, [this] {
            if (windowState() & Qt::WindowMaximized) {
                setWindowState(windowState() & ~Qt::WindowMaximized);
            }
        });
    }
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitStrip();
}

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    // Presses a control passes on (a right press on a button) are not the background's.
    if (event->button() == Qt::RightButton && !childAt(event->position().toPoint())) {
        Q_EMIT backgroundRightPressed(event->globalPosition().toPoint());
    }
    QWidget::mousePressEvent(event);
}

bool MainWindow::event(QEvent* event)
{
    // The Menu key on a control without a menu of its own reaches here, as a right press on
    // the background does: the tray menu, so that each of its entries has a keyboard way.
    if (isMenuRequest(event)) {
        const QWidget* focus = focusWidget();
        Q_EMIT backgroundRightPressed(menuPlace(focus ? focus : this));
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    // Moves over a control reach here too when the control passes them on.
    if (!childAt(event->position().toPoint())) {
        Q_EMIT backgroundMouseMoved();
    }
    QWidget::mouseMoveEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The close box only hides the window; ending the program has its own paths.
    event->ignore();
    Q_EMIT closeBoxPressed();
}
