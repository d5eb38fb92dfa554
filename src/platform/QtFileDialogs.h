/*
 * Implements the file dialog interface with modal Qt dialogs; the guard is held by reference and
 * must outlive this object.
 */
#pragma once

#include "platform/FileDialogs.h"

class NestingGuard;

class QtFileDialogs : public FileDialogs
{
public:
    explicit QtFileDialogs(NestingGuard& guard);
    QString saveFileName(QWidget* parent, const QString& dir, const QString& name, const QString& filter) override;
    QString openFileName(QWidget* parent, const QString& dir, const QString& name, const QString& filter) override;

private:
    NestingGuard& m_guard;
};
