#include "platform/Controls.h"

#include "platform/Twips.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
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
    auto* ok = new QPushButton(QStringLiteral("ＯＫ"), dialog);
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
