#include "platform/MessageBoxes.h"

#include "widgets/Controls.h"
#include "widgets/FocusReturn.h"
#include "widgets/LineBreaks.h"
#include "platform/NestingGuard.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

QString applicationTitle()
{
    return QStringLiteral("Nurevo");
}

QtMessageBoxes::QtMessageBoxes(NestingGuard& guard)
    : m_guard(guard)
{
}

namespace {

// The box of a style code, with the captions of the Japanese desktop; the Cancel
// button when it has one.
QPushButton* setUp(QMessageBox& box, const QString& text, int style, const QString& title)
{
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    // Texts may come from the clipboard: never let them be taken for markup.
    box.setTextFormat(Qt::PlainText);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The label wraps long texts: by the Japanese rules, brackets included.
    box.setText(linebreaks::keepBracketsWhole(shown));
    const int buttons = style & 0x0F;
    const int icon = style & 0xF0;
    switch (icon) {
    case 16:
        box.setIcon(QMessageBox::Critical);
        break;
    case 32:
        box.setIcon(QMessageBox::Question);
        break;
    case 48:
        box.setIcon(QMessageBox::Warning);
        break;
    case 64:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    // The captions of the Japanese desktop, whatever the locale: the questions
    // themselves tell the user to press [キャンセル].
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* cancel = nullptr;
    if (buttons == 1) {
        cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
    } else {
        box.setEscapeButton(ok);
    }
    box.setDefaultButton(ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return cancel;
}

} // namespace

int QtMessageBoxes::show(const QString& text, int style, const QString& title)
{
    QMessageBox box;
    QPushButton* const cancel = setUp(box, text, style, title);
    // Over the window that asked, not in the middle of the screen.
    centreOn(&box, QApplication::activeWindow());
    QAbstractButton* const ok = box.defaultButton();
    {
        FocusReturn focusBack;
        NestingGuard::Scope scope(m_guard);
        box.exec();
    }
    // A box with OK alone answers OK however it was closed.
    return cancel && box.clickedButton() != ok ? Cancel : Ok;
}

void QtMessageBoxes::notify(const QString& text, int style)
{
    // No event loop of its own: the program goes on (and the clipboard watch with
    // it) while the box is open.
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    setUp(*box, text, style & 0xF0, QString());
    box->setModal(false);
    centreOn(box, QApplication::activeWindow());
    box->show();
}
