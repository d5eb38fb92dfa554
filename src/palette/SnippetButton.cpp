/*
 * Paints a caption that fits with the normal button painting, and otherwise draws the frame and
 * the caption separately so that the caption can use more of the width.
 */
#include "palette/SnippetButton.h"

#include "palette/TextFit.h"

#include <QStyleOptionButton>
#include <QStylePainter>

void SnippetButton::paintEvent(QPaintEvent* event)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect normal = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QRect tight = rect().adjusted(TightMargin, 0, -TightMargin, 0);
    // Measured with mnemonics handled as in drawing, so an "&" marking a shortcut adds no width.
    if (fontMetrics().size(Qt::TextShowMnemonic, text()).width() <= normal.width()) {
        QPushButton::paintEvent(event);
        return;
    }
    const textfit::Caption fit = textfit::fitCaption(text(), normal.width(), tight.width(), fontMetrics());
    QStylePainter painter(this);
    // With its text cleared, the option makes the style draw the button without a caption;
    // fit.text is drawn afterwards.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | (fit.centred ? Qt::AlignHCenter : Qt::AlignLeft);
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) {
        flags |= Qt::TextHideMnemonic;
    }
    QRect area = tight;
    // Follows the style's own shift for a pressed button, which the hand-drawn caption would
    // otherwise miss.
    if (isDown()) {
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    }
    painter.drawItemText(area, flags, palette(), isEnabled(), fit.text, QPalette::ButtonText);
}
