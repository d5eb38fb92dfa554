/*
 * Shows text in a box above a button, both placed by hand in twips. Each resize passes through
 * applyResizeRule(), which either enlarges a window that is too small or fits the box and button
 * to it. The button and the close box both hide the window, but only closeEvent() sets the flag
 * behind closed().
 */
#include "settings/HelpWindow.h"

#include "widgets/Fonts.h"
#include "widgets/Twips.h"

#include <QCloseEvent>
#include <QFont>
#include <QIcon>
#include <QPlainTextEdit>
#include <QPushButton>

HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("f_HELP"));
    setWindowTitle(QStringLiteral("　【Nurevo】　ヘルプ"));
    // A sizable window of its own, in the taskbar, with minimize and maximize boxes.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/nurevo.svg")));
    setSizeGripEnabled(false);
    setMinimumSize(minimumClient());
    move(twips::toPx(2385), twips::toPx(2655));

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("説明"));
    Text1->setGeometry(twips::rect(60, 60, 6015, 4935));
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font;
    font.setFamilies(fonts::fixedGothic());
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(9);
    Text1->setFont(font);

    Command1 = new QPushButton(QStringLiteral("Ｏ　Ｋ"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twips::rect(2400, 5160, 1755, 495));
    Command1->setAutoDefault(false);
    // Hiding a modal dialog ends its exec(). m_closed stays false, so the window can be shown
    // again.
    connect(Command1, &QPushButton::clicked, this, &QWidget::hide);

    // Comes after both children exist, because the resize event places them through Text1 and
    // Command1.
    resize(twips::toPx(ClientWidth), twips::toPx(ClientHeight));
}

QSize HelpWindow::minimumClient()
{
    // Whole pixels that hold at least the smallest outer size.
    auto ceilPx = [](int tw) { return (tw + twips::PerPixel - 1) / twips::PerPixel; };
    // Adding PerPixel - 1 rounds the division up. With 15 twips to a pixel, for example, 31 twips
    // give 45 / 15 = 3 pixels, where plain division would give 2 and fall short.
    return QSize(ceilPx(MinOuter - twips::FrameWidth), ceilPx(MinOuter - twips::FrameHeight));
}

void HelpWindow::setHelpText(const QString& text)
{
    // Kept apart from the box, whose own text loses the CR LF line ends and takes in the user's
    // edits.
    m_text = text;
    // A plain-text box shows CR LF, CR and LF each as one line break.
    Text1->setPlainText(text);
}

void HelpWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    applyResizeRule();
}

void HelpWindow::applyResizeRule()
{
    // Widths and heights in the rule are outer sizes: the client area plus the
    // target's frame.
    if (isMinimized()) {
        return;
    }
    int outerWidth = twips::fromPx(width()) + twips::FrameWidth;
    int outerHeight = twips::fromPx(height()) + twips::FrameHeight;
    if (outerWidth < MinOuter || outerHeight < MinOuter) {
        const QSize least = minimumClient();
        // Only the side that is too small grows. The new size brings another resize event, and
        // that pass places the children, so this one returns at once.
        resize(std::max(width(), least.width()), std::max(height(), least.height()));
        return;
    }
    // The box ends at 60 + outerHeight - 1185 = outerHeight - 1125 and the button starts at
    // outerHeight - 960. That keeps 165 twips between them at any height, apart from pixel
    // rounding.
    Text1->setGeometry(twips::rect(60, 60, outerWidth - 265, outerHeight - 1185));
    const QSize button = Command1->size();
    Command1->move(twips::toPx(outerWidth / 2) - button.width() / 2, twips::toPx(outerHeight - 960));
}

void HelpWindow::closeEvent(QCloseEvent* event)
{
    // The flag is not cleared again, so a window closed this way has to be replaced. hide() then
    // ends the running exec().
    m_closed = true;
    event->accept();
    hide();
}
