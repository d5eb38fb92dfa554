/*
 * Checks dialog placement, the menu keys and the OK/Cancel row. Placement is tested first as plain
 * rectangle arithmetic through centredOver, then through centreOn with real widgets, where window
 * frames come into play. The other two tests hand over hand-made events and a bare dialog, so no
 * event loop has to run.
 */
#include "widgets/Controls.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(CentredOver, OverTheOwnerAndWholeOnTheScreen)
{
    const QRect screen(0, 0, 1280, 1024);
    struct Row
    {
        const char* name;
        QRect owner;
        QSize size;
        QPoint expected;
    };
    // Centring comes first, then the screen limits. In ownerAtTheRightEdge, 1100 + (180 - 400) / 2
    // gives 990, but a width of 400 on a 1280 screen allows 880 at most. When the size exceeds the
    // screen, the top left corner wins, so the position is 0, 0 and not negative.
    const Row rows[] = {
        {"centred", QRect(100, 200, 400, 300), QSize(200, 100), QPoint(200, 300)},
        {"largerThanTheOwner", QRect(100, 200, 400, 300), QSize(600, 500), QPoint(0, 100)},
        {"ownerAtTheRightEdge", QRect(1100, 100, 180, 100), QSize(400, 100), QPoint(880, 100)},
        {"ownerAtTheBottom", QRect(100, 1000, 200, 24), QSize(200, 150), QPoint(100, 874)},
        {"ownerOffTheTopLeft", QRect(-300, -200, 200, 100), QSize(100, 50), QPoint(0, 0)},
        {"largerThanTheScreen", QRect(0, 0, 100, 100), QSize(2000, 2000), QPoint(0, 0)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(centredOver(row.owner, row.size, screen), row.expected) << row.name;
    }
}

TEST(CentreOn, PlacesTheDialogOverAShownOwnerOnly)
{
    QWidget owner;
    owner.setGeometry(300, 300, 400, 300);
    QDialog dialog;
    dialog.setFixedSize(100, 60);
    const QPoint before = dialog.pos();
    centreOn(&dialog, &owner); // hidden: the desktop places the dialog
    EXPECT_EQ(dialog.pos(), before);
    owner.show();
    centreOn(&dialog, &owner);
    const QRect frame = owner.frameGeometry();
    const QSize decorations = frame.size() - owner.size();
    // The expected position allows for a frame as thick as the owner's. The tolerance of 1 covers
    // integer rounding: QRect::center() of a span from 300 with width 400 is 499, not 500.
    EXPECT_NEAR(dialog.x() + (100 + decorations.width()) / 2, frame.center().x(), 1);
    EXPECT_NEAR(dialog.y() + (60 + decorations.height()) / 2, frame.center().y(), 1);
}

TEST(MenuRequest, MenuKeyAndShiftF10Only)
{
    QContextMenuEvent fromKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QContextMenuEvent fromMouse(QContextMenuEvent::Mouse, QPoint(), QPoint());
    QKeyEvent shiftF10(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
    QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
    QKeyEvent ctrlShiftF10(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier);
    QKeyEvent shiftF10Release(QEvent::KeyRelease, Qt::Key_F10, Qt::ShiftModifier);
    // Modifiers must match exactly, so Ctrl added to Shift+F10 is refused, and only the press
    // counts, not the release.
    EXPECT_TRUE(isMenuRequest(&fromKey));
    EXPECT_FALSE(isMenuRequest(&fromMouse)) << "a right press opens its menu itself";
    EXPECT_TRUE(isMenuRequest(&shiftF10));
    EXPECT_FALSE(isMenuRequest(&f10));
    EXPECT_FALSE(isMenuRequest(&ctrlShiftF10));
    EXPECT_FALSE(isMenuRequest(&shiftF10Release));
}

TEST(OkCancelRow, TheOkCaptionOfTheOtherDialogs)
{
    QDialog dialog;
    const OkCancelRow row = okCancelRow(&dialog);
    // The row is the caller's to place: the dialog's layout takes it over.
    (new QVBoxLayout(&dialog))->addLayout(row.row);
    // As on the alarm, help and information windows.
    EXPECT_EQ(row.ok->text(), QStringLiteral("Ｏ　Ｋ"));
    EXPECT_EQ(row.cancel->text(), QStringLiteral("キャンセル"));
    // As the default button, OK answers Enter in the dialog.
    EXPECT_TRUE(row.ok->isDefault());
}

} // namespace
