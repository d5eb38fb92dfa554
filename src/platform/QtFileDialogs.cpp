/*
 * Asks for a file name in Qt's own dialog instead of the desktop's, and blocks in a nested event
 * loop until the user answers. Both methods build a fresh dialog, hold a scope on the shared guard
 * while it runs, and return an empty string when the user cancels.
 */
#include "platform/QtFileDialogs.h"

#include "widgets/Controls.h"
#include "widgets/FocusReturn.h"
#include "platform/NestingGuard.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

QtFileDialogs::QtFileDialogs(NestingGuard& guard)
    : m_guard(guard)
{
}

QString QtFileDialogs::saveFileName(QWidget* parent, const QString& dir, const QString& name, const QString& filter)
{
    // Declared before the scope and the dialog, so it is destroyed last, once the dialog is gone.
    FocusReturn focusBack;
    NestingGuard::Scope scope(m_guard);
    QFileDialog dialog(parent, QString(), dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // An existing file is accepted without a question, so a caller that minds overwriting must ask
    // for itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.selectFile(name);
    // Over the window that asked, not at a corner of the screen.
    centreOn(&dialog, parent ? parent : QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

QString QtFileDialogs::openFileName(QWidget* parent, const QString& dir, const QString& name, const QString& filter)
{
    FocusReturn focusBack;
    NestingGuard::Scope scope(m_guard);
    QFileDialog dialog(parent, QString(), dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!name.isEmpty()) {
        dialog.selectFile(name);
    }
    // Over the window that asked, not at a corner of the screen.
    centreOn(&dialog, parent ? parent : QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}
