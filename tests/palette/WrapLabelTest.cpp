#include "palette/WrapLabel.h"

#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Rows of the picture that hold a dark pixel (the text), from `from` down.
int inkedRowsFrom(const QImage& image, int from)
{
    int rows = 0;
    for (int y = from; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

TEST(WrapLabel, ALineThatWouldShowInPartIsNotDrawn)
{
    WrapLabel label;
    label.setAutoFillBackground(true);
    QPalette p = label.palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(p);
    label.setText(QStringLiteral("本日はお忙しいところありがとうございました。"));
    const QFontMetrics m(label.font());
    // Room for one line and the top half of the next, as Now and Ago have at a scale of 1.5.
    const int oneLine = m.lineSpacing();
    label.resize(m.horizontalAdvance(QStringLiteral("本日はお忙し")), oneLine + oneLine / 2);
    const QImage image = label.grab().toImage();
    EXPECT_GT(inkedRowsFrom(image, 0), 0) << "the first line shows";
    EXPECT_EQ(inkedRowsFrom(image, oneLine), 0) << "nothing of the second line shows";
}

TEST(WrapLabel, AWholeSecondLineShows)
{
    WrapLabel label;
    label.setText(QStringLiteral("本日はお忙しいところありがとうございました。"));
    const QFontMetrics m(label.font());
    label.resize(m.horizontalAdvance(QStringLiteral("本日はお忙し")), 2 * m.lineSpacing() + 2);
    label.setAutoFillBackground(true);
    QPalette p = label.palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(p);
    EXPECT_GT(inkedRowsFrom(label.grab().toImage(), m.lineSpacing()), 0);
}

} // namespace
