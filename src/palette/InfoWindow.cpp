/*
 * Lays out a fixed-size dialog around three strings the caller has already formatted. The
 * constructor does all the work: it places captions and values in twips, then connects the button
 * to accept(). The values are set once and not refreshed here, so newer figures need a new object.
 */
#include "palette/InfoWindow.h"

#include "widgets/Controls.h"
#include "widgets/Fonts.h"
#include "widgets/Twips.h"

#include <QGroupBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace {

// `parent` owns the label, and the position in twips counts from that parent's corner.
QLabel* label(QWidget* parent, const QString& name, const QString& text, int l, int t, int w, int h)
{
    auto* lab = new QLabel(parent);
    lab->setObjectName(name);
    // The folder name comes from the system: shown as it is, never as markup.
    lab->setTextFormat(Qt::PlainText);
    lab->setText(text);
    lab->setGeometry(twips::rect(l, t, w, h));
    return lab;
}

} // namespace

InfoWindow::InfoWindow(const QString& uptime, const QString& count, const QString& folder, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("f_Now"));
    setWindowTitle(QStringLiteral("Form1"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(twips::toPx(ClientWidth), twips::toPx(ClientHeight));
    move(twips::toPx(DesignLeft), twips::toPx(DesignTop));

    l_MIDASI0 = label(this, QStringLiteral("l_MIDASI(0)"), QStringLiteral("Windowsが起動されてからの時間"), 600, 240,
                      2715, 255);
    l_NAIYO0 = label(this, QStringLiteral("l_NAIYO(0)"), uptime, 3420, 240, 1995, 255);
    // Both values end at 3420 + 1995 = 5415 twips, so right alignment lines up their last
    // characters.
    l_NAIYO0->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Fixed pitch, so that the full-width digits show as such.
    QFont fixed = l_NAIYO0->font();
    // Starting from the label's own font changes the family and keeps the size.
    fixed.setFamilies(fonts::fixedGothic());
    l_NAIYO0->setFont(fixed);
    l_MIDASI1 = label(this, QStringLiteral("l_MIDASI(1)"), QStringLiteral("過去クリップボード履歴の数"), 600, 660,
                      2715, 255);
    l_NAIYO1 = label(this, QStringLiteral("l_NAIYO(1)"), count, 3420, 660, 1995, 255);
    l_NAIYO1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Frame1 = new QGroupBox(QStringLiteral("設定が保存されるフォルダ"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips::rect(420, 1140, 5235, 975));
    // A child of Frame1, so 120, 300 inside the frame is 540, 1440 in the window.
    Label2 = label(Frame1, QStringLiteral("Label2"), folder, 120, 300, 5055, 495);
    // Wrapping from the top left keeps the start of a long path in view.
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Command1 = new QPushButton(QStringLiteral("Ｏ　Ｋ"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twips::rect(2400, 2280, 1275, 435));
    // Enter presses this button; Esc closes the window through QDialog's own reject().
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    // Each text whole, whatever Japanese font the desktop has.
    fitTexts(this);
}
