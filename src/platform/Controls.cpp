#include "platform/Controls.h"

#include "platform/Twips.h"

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
