#include "palette/WrapLabel.h"

#include "palette/TextFit.h"
#include "widgets/LineBreaks.h"

#include <QPainter>
#include <QTextLayout>

void WrapLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const int m = margin();
    const QRect area = contentsRect().adjusted(m, m, -m, -m);
    if (m_source != text() || m_width != area.width() || m_font != font()) {
        m_source = text();
        m_width = area.width();
        m_font = font();
        m_laidOut = textfit::breakable(linebreaks::keepBracketsWhole(m_source), m_width, fontMetrics());
    }
    QTextLayout layout(m_laidOut, font());
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    // Lines below the label are not seen: stop laying out there.
    while (y < area.height()) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(area.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.setClipRect(area);
    // A line the label cannot show whole is not drawn: its top would show as a sliver under
    // the line above, at some scale factors. The first line shows however tall it is.
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (i > 0 && line.y() + line.ascent() + line.descent() > area.height()) {
            break;
        }
        line.draw(&painter, area.topLeft());
    }
}
