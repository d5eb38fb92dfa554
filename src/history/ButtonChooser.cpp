/*
 * Builds a dialog with two combo boxes, one for the set and one for the button. The button list is
 * filled from the captions of the set chosen, and again at each change of set. The caller reads
 * the choice through set() and button(), which count from 1 while the boxes count from 0.
 */
#include "history/ButtonChooser.h"

#include "widgets/Controls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

ButtonChooser::ButtonChooser(const std::array<std::array<QString, 10>, 4>& captions, int set, QWidget* parent)
    : QDialog(parent)
    , m_captions(captions)
{
    setObjectName(QStringLiteral("f_TOUROKU"));
    setWindowTitle(QStringLiteral("ボタンに登録"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    cmb_SET = new QComboBox(this);
    cmb_SET->setObjectName(QStringLiteral("cmb_SET"));
    for (const char16_t* caption : {u"（１）", u"（２）", u"（３）", u"（４）"}) {
        cmb_SET->addItem(QString::fromUtf16(caption));
    }
    cmb_BUTTON = new QComboBox(this);
    cmb_BUTTON->setObjectName(QStringLiteral("cmb_BUTTON"));
    // A set out of range is clamped: 0 selects the first, 9 the fourth. The index is set before
    // the signal is connected, so the list is filled once, by the call below.
    cmb_SET->setCurrentIndex(qBound(1, set, 4) - 1);
    fillButtons();
    connect(cmb_SET, &QComboBox::currentIndexChanged, this, [this] {
        // Refilling clears the box and with it the selection, so the button number is carried over
        // to the new set.
        const int keep = cmb_BUTTON->currentIndex();
        fillButtons();
        cmb_BUTTON->setCurrentIndex(keep);
    });

    const OkCancelRow buttons = okCancelRow(this);
    b_OK = buttons.ok;
    b_CANCEL = buttons.cancel;

    // A combo box is otherwise read by its value only.
    cmb_SET->setAccessibleName(QStringLiteral("組"));
    cmb_BUTTON->setAccessibleName(QStringLiteral("ボタン"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("組："), cmb_SET);
    form->addRow(QStringLiteral("ボタン："), cmb_BUTTON);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
}

void ButtonChooser::fillButtons()
{
    cmb_BUTTON->clear();
    // Needs a set to be selected: at() throws on the index -1 of an empty box.
    const auto& set = m_captions.at(size_t(cmb_SET->currentIndex()));
    for (int b = 1; b <= 10; ++b) {
        const QString& caption = set.at(size_t(b - 1));
        cmb_BUTTON->addItem(QString::number(b) + QStringLiteral("：") + (caption.isEmpty() ? QStringLiteral("（空）") : caption));
    }
}

int ButtonChooser::set() const
{
    return cmb_SET->currentIndex() + 1;
}

int ButtonChooser::button() const
{
    return cmb_BUTTON->currentIndex() + 1;
}
