#include "widgets/Controls.h"

#include "widgets/Twips.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QCheckBox>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QHBoxLayout>
#include <QPushButton>

QPushButton* placedButton(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                          int height)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(twips::rect(left, top, width, height));
    b->setAutoDefault(false);
    return b;
}

OkCancelRow okCancelRow(QDialog* dialog)
{
    auto* ok = new QPushButton(QStringLiteral("Ｏ　Ｋ"), dialog);
    ok->setObjectName(QStringLiteral("b_OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), dialog);
    cancel->setObjectName(QStringLiteral("b_CANCEL"));
    cancel->setAutoDefault(false);
    // Through the virtual accept(): a dialog that checks its fields first keeps doing so.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return {ok, cancel, row};
}

bool isMenuRequest(const QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        // A right press makes its own menu; this is the Menu key.
        return static_cast<const QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        return key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
    }
    return false;
}

QPoint menuPlace(const QWidget* control)
{
    return control->mapToGlobal(QPoint(0, control->height()));
}

QPoint centredOver(const QRect& owner, const QSize& size, const QRect& available)
{
    int x = owner.left() + (owner.width() - size.width()) / 2;
    int y = owner.top() + (owner.height() - size.height()) / 2;
    x = qMax(available.left(), qMin(x, available.right() + 1 - size.width()));
    y = qMax(available.top(), qMin(y, available.bottom() + 1 - size.height()));
    return QPoint(x, y);
}

void centreOn(QWidget* dialog, const QWidget* owner)
{
    if (owner == nullptr || !owner->isVisible()) {
        return;
    }
    const QWidget* window = owner->window();
    dialog->adjustSize();
    QScreen* screen = window->screen();
    const QRect available = screen ? screen->availableGeometry() : window->frameGeometry();
    // The frame is not known before the window shows: the owner's frame gives its size.
    const QSize frame = dialog->size() + (window->frameGeometry().size() - window->size());
    dialog->move(centredOver(window->frameGeometry(), frame, available));
}

namespace {

// A Japanese glyph's ink lies within its em; the leading and the descent below the last line
// may fall outside the rectangle without cutting anything.
int inkHeight(const QFontMetrics& m, const QFont& font, int lines)
{
    const int em = QFontInfo(font).pixelSize();
    return (lines - 1) * m.lineSpacing() + em;
}

bool fits(const QWidget* w)
{
    const QFontMetrics m = w->fontMetrics();
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        const QRect need = m.boundingRect(QRect(0, 0, label->width(), 100000),
                                          label->wordWrap() ? int(Qt::TextWordWrap) : 0, label->text());
        const int lines = qMax(1, (need.height() + m.lineSpacing() / 2) / m.lineSpacing());
        return need.width() <= label->width() && inkHeight(m, w->font(), lines) <= label->height();
    }
    const QSize needed = w->sizeHint();
    return needed.width() <= w->width() && inkHeight(m, w->font(), 1) <= w->height();
}

} // namespace

void fitTexts(QWidget* window)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<const QLabel*>(w);
        const bool box = qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w);
        if ((!label && !box) || (w->parentWidget() && w->parentWidget()->layout())) {
            continue; // a laid-out control gets the room its text needs
        }
        if ((label ? label->text() : static_cast<const QAbstractButton*>(w)->text()).isEmpty()) {
            continue;
        }
        QFont font = w->font();
        // Down to two thirds of the designed size at most, in half points.
        const qreal smallest = font.pointSizeF() * 2 / 3;
        while (!fits(w) && font.pointSizeF() - 0.5 >= smallest) {
            font.setPointSizeF(font.pointSizeF() - 0.5);
            w->setFont(font);
        }
    }
}
