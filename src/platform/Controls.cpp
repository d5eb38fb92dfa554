#include "platform/Controls.h"

#include "platform/Twips.h"

#include <QDialog>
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
