#pragma once

#include <QString>

class QDialog;
class QEvent;
class QPoint;
class QRect;
class QSize;
class QHBoxLayout;
class QPushButton;
class QWidget;

// A button at its designed place in twips, under the object name tests find it by, that is no
// default button unless its window makes it one.
QPushButton* placedButton(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                          int height);

// The "Ｏ　Ｋ" and "キャンセル" buttons of a dialog with a layout, at the right end of their row.
struct OkCancelRow
{
    QPushButton* ok;
    QPushButton* cancel;
    QHBoxLayout* row;
};

/** b_OK, the default button, accepts `dialog`; b_CANCEL rejects it. The row is for the
 *  dialog's layout to take. */
OkCancelRow okCancelRow(QDialog* dialog);

/** The Menu key (as the desktop's context-menu request) or Shift+F10: the keyboard's way to the
 *  menu a right press opens. */
bool isMenuRequest(const QEvent* event);

/** Where a menu asked for from the keyboard opens: at the control's lower left, on the screen. */
QPoint menuPlace(const QWidget* control);

/** The top-left that centres a window of `size` (its frame) over `owner` (the owner's frame),
 *  moved as little as needed to lie whole within `available`. */
QPoint centredOver(const QRect& owner, const QSize& size, const QRect& available);

/** Places `dialog` over the centre of `owner` (the window that asked), before it shows; with
 *  no owner it stays where the desktop puts it. */
void centreOn(QWidget* dialog, const QWidget* owner);

/** Makes the text of each label, check box and radio button of `window` that sits at a fixed
 *  place fit its rectangle: a font with taller or wider glyphs than the designed one (Noto Sans
 *  CJK JP's lines are taller than IPA's) gets a smaller size instead of losing words. */
void fitTexts(QWidget* window);
