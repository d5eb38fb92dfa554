/*
 * Small helpers for building and placing dialogs and their controls. Some create buttons whose
 * parent widget owns them; others recognise a keyboard request for a menu and say where that menu
 * opens. centreOn() gathers the window and screen geometry and leaves the arithmetic to
 * centredOver(), which works on plain rectangles and needs no window.
 */
#include "platform/Controls.h"

#include "platform/Twips.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QScreen>
#include <QHBoxLayout>
#include <QPushButton>

QPushButton* placedButton(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                          int height)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(twips::rect(left, top, width, height));
    // A push button in a dialog is auto-default otherwise, and Enter would click it when it has
    // the focus.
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
    // The buttons belong to the dialog, but the row has no parent yet: the caller must add it to a
    // layout.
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
        // The modifiers must match exactly, so Ctrl+Shift+F10 is no menu request.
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
    // The left edge is applied last, so a window wider than the screen keeps its beginning
    // visible. QRect::right() is left + width - 1, hence the + 1: on a screen from 0 to 1919, a
    // window 400 wide starts at 1520 at most.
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
    // The size must be settled before it is used for centring below.
    dialog->adjustSize();
    QScreen* screen = window->screen();
    const QRect available = screen ? screen->availableGeometry() : window->frameGeometry();
    // The frame is not known before the window shows: the owner's frame gives its size.
    const QSize frame = dialog->size() + (window->frameGeometry().size() - window->size());
    dialog->move(centredOver(window->frameGeometry(), frame, available));
}
