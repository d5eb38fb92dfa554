// Run under a fontconfig set-up that offers one Japanese font set (FONTCONFIG_FILE): every
// caption and label of the fixed-layout windows is whole in that font.
#include "alarm/AlarmDialog.h"
#include "settings/SettingsDialog.h"

#include "Fakes.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

namespace {

// What each control's text needs, measured with the font it ends up with.
std::vector<std::string> cut(const QWidget& window)
{
    std::vector<std::string> found;
    // Searches all levels below the window; the window itself isn't among the results.
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // A layout sizes its own widgets, so only those with a hand-set geometry are measured.
        if (w->parentWidget() && w->parentWidget()->layout()) {
            continue;
        }
        const QFontMetrics m = w->fontMetrics();
        const QString name = w->objectName();
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (label->text().isEmpty()) {
                continue;
            }
            // The height of 10000 leaves wrapped text free to grow downwards. Without wrapping,
            // the rectangle widens past the label instead, which the width test below catches.
            const QRect need = m.boundingRect(QRect(0, 0, label->width(), 10000),
                                              label->wordWrap() ? int(Qt::TextWordWrap) : 0, label->text());
            // The last line's descent and leading hold no ink of a Japanese text.
            const int slack = m.height() - QFontInfo(w->font()).pixelSize();
            // With a line height of 18 and a pixel size of 12 the slack is 6, so one line still
            // passes in a label 12 high.
            if (need.width() > label->width() || need.height() - slack > label->height()) {
                found.push_back(name.toStdString() + " " + label->text().toStdString());
            }
        } else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
            // Both classes derive from QAbstractButton, so the cast needs no check of its own.
            const auto* b = static_cast<const QAbstractButton*>(w);
            if (b->text().isEmpty()) {
                continue;
            }
            const QStyle::PixelMetric indicator =
                qobject_cast<const QCheckBox*>(w) ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth;
            // The caption is measured as one line beside its indicator: 13 + 6 + 80 needs a width
            // of 99.
            const int needed = w->style()->pixelMetric(indicator, nullptr, w) +
                w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w) + m.horizontalAdvance(b->text());
            if (needed > w->width() || QFontInfo(w->font()).pixelSize() > w->height()) {
                found.push_back(name.toStdString() + " " + b->text().toStdString());
            }
        }
    }
    return found;
}

TEST(TextsFit, AlarmDialog)
{
    // Session and services are declared before the dialog, so they are destroyed after it.
    FakeSession fs;
    Session& s = fs.session;
    FakeServices services;
    AlarmDialog dialog{s.state, s.alarm, s.clock, s.guard, s.dialogs, s.ask, services};
    // Comparing with an empty list makes a failure print each cut text, followed by the font
    // family really in use.
    EXPECT_EQ(cut(dialog), std::vector<std::string>()) << QFontInfo(dialog.font()).family().toStdString();
}

TEST(TextsFit, SettingsDialog)
{
    FakeSession fs;
    Session& s = fs.session;
    FakeServices services;
    SettingsDialog dialog(s.settings, s.state, s.history, s.guard, s.ask, services, nullptr);
    // The same measure applies here, and hidden children count too, since visibility is never
    // asked.
    EXPECT_EQ(cut(dialog), std::vector<std::string>()) << QFontInfo(dialog.font()).family().toStdString();
}

} // namespace
